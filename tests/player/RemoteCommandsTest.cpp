/*
 * Sends remote commands to a playing device through a real RabbitMQ broker and checks their effect
 * and the acknowledgements that reach the fake CMS server. The fixture logs the device in and
 * navigates to the page; a test starts the page's AMQP communication, waits for the consumer, and
 * publishes messages with Send. A handled command leaves two acknowledgements in order, its pushId
 * with RECEIVED and then with DONE or NOT_DONE. Broker and server work outside the test's own
 * flow, so PumpUntil keeps the dispatcher going until a condition holds. The tests identify a
 * command by its messageId, which is how they tell repeated deliveries from new commands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/AppUpgradePackage.h"
#include "control/RabbitMQHelper.h"
#include "control/RemoteCommandHandler.h"
#include "fakecms/FakeCmsServer.h"
#include "fakecms/SampleCustomer.h"
#include "foundation/BackgroundTaskRegistry.h"
#include "foundation/DeviceSound.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityBackgroundTasks.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityStorage.h"
#include "foundation/NetworkState.h"
#include "foundation/NetworkUtility.h"
#include "foundation/PanelPowerControl.h"
#include "foundation/SettingsHelper.h"
#include "player/App.h"
#include "player/BackgroundTaskHost.h"
#include "player/FakeAppWindow.h"
#include "player/MainPageLogic.h"
#include "player/SampleDeviceFixture.h"
#include "server/TransportLimits.h"
#include "support/RabbitBroker.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/CommandDeviceLogin.h"

namespace lumora::testing {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

// Holds the broker in a base class, because bases are constructed in the order listed and before
// members. The port is thus known when PlaybackFixture's constructor receives it; as a member of
// the test class the broker would come too late.
struct BrokerHolder {
    RabbitBroker broker;
};

// Notes each panel action and answers with a value the test can change. A false answer stands for
// panels that did not obey, and the command must then end as NOT_DONE.
class RecordingPanels final : public PanelPowerControl {
public:
    platform::Task<bool> PanelAction(PanelCommandActionType action) override {
        actions.push_back(action);
        co_return answers;
    }
    std::vector<PanelCommandActionType> actions;
    bool answers = true;
};

class PageHost final : public IMainPageHost {
public:
    void NavigateToOnboarding() override { ++onboardingNavigations; }
    // Atomic, so the count can be read while a command is being carried out elsewhere.
    std::atomic<int> onboardingNavigations{0};
};

// A playing device of the sample customer whose commands come over a real broker.
class RemoteCommandsTest : public BrokerHolder, public PlaybackFixture {
protected:
    RemoteCommandsTest()
        : PlaybackFixture({{"RABBIT_SERVER_USER_NAME", RabbitBroker::kUserName},
                           {"RABBIT_SERVER_PASSWORD", RabbitBroker::kPassword},
                           {"RABBIT_SERVER_PORT", std::to_string(broker.Port())}}) {
        // Server data, login, settings and installed services come before OnNavigatedTo, so the
        // page starts as a device that is already logged in. The consumer is not part of this;
        // each test starts it itself.
        fakecms::ServeSampleCustomer(server, std::chrono::year_month_day{std::chrono::year{2024} / 3 / 15});
        LogInCommandDevice(server);
        SettingsHelper::SaveLocalStorageValue(C::SETTING_RABBIT_MQ_ALWAYS, std::string("True"));
        SettingsHelper::SaveLocalStorageValue(C::SETTING_RABBIT_MQ_HOST_KEY, std::string("127.0.0.1"));
        SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
        SettingsHelper::AddSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, std::string("TESTDEVICE01"), false);
        RemoteCommandHandler::Install(std::make_shared<RemoteCommandHandler>());
        PanelPowerControl::Install(panels);
        page->OnNavigatedTo();
    }
    ~RemoteCommandsTest() override {
        page->OnNavigatedFrom();
        // The consumer is stopped before the panel control and the command handler are removed, so
        // that no delivery meets a missing handler. Settle comes last, while server and page still
        // exist.
        RabbitMQHelper::Stop();
        PanelPowerControl::Install(nullptr);
        RemoteCommandHandler::Install(nullptr);
        page->ScheduleMachine().CleanCurrentSchedule();
        Settle();
    }

    bool PumpUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 60s) {
        // The qualified name reaches the free function of the namespace; unqualified, the call
        // would find this member instead. The result is false if the condition was not met, which
        // is why callers assert it.
        return testing::PumpUntil(dispatcher, condition, limit);
    }

    std::vector<std::string> Acknowledgements(std::int32_t messageId) const {
        // Gives entries such as "8:RECEIVED" for one message, in order of arrival.
        return testing::Acknowledgements(server, messageId);
    }

    void Send(std::int32_t messageId, std::int32_t pushId, std::int32_t deviceId = 101) {
        // Send(101, 8) publishes {"messageId":101,"pushId":8,"deviceId":101,"contentId":11}. The
        // name push_7 carries the customer's id and not the device's, so messages for the
        // customer's other devices arrive here too and must be told apart by deviceId. The
        // contentId is sent with each command, also where it plays no part.
        broker.Publish("push_7", R"({"messageId":)" + std::to_string(messageId) + R"(,"pushId":)" +
                                     std::to_string(pushId) + R"(,"deviceId":)" + std::to_string(deviceId) +
                                     R"(,"contentId":11})");
    }

    fakecms::FakeCmsServer server;
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
    // The fixture keeps its own pointers to the panels and the host, so tests can read what was
    // recorded and change the answer while they are in use.
    std::shared_ptr<RecordingPanels> panels = std::make_shared<RecordingPanels>();
    std::shared_ptr<PageHost> host = std::make_shared<PageHost>();
    std::shared_ptr<MainPageLogic> page =
        std::make_shared<MainPageLogic>(root, host, std::make_shared<ILayoutScheduleHost>());
};

TEST_F(RemoteCommandsTest, EachCommandKindOverAmqpIsCarriedOutOnceAndAcknowledgedTruthfully) {
    LUMORA_REQUIRE_BROKER(broker);
    page->StartRabbitMQCommunication();
    // Sending begins after the consumer runs, so that no message goes out before anyone listens.
    ASSERT_TRUE(PumpUntil([] { return RabbitMQHelper::IsConsumerRunning(); }));
    ASSERT_NE(page->timerRabbitRecheck(), nullptr);

    struct Case {
        const char* name;
        std::int32_t pushId;
        const char* outcome;
        std::function<bool()> effect;
    };
    // Whether a request to a path beginning with prefix came after this moment.
    const auto requested = [this](const std::string& prefix) {
        const auto count = [this, prefix] {
            return std::ranges::count_if(server.Requests(), [&prefix](const fakecms::RecordedRequest& request) {
                return request.path.starts_with(prefix);
            });
        };
        // The starting count is taken once, when requested is called, which is while the table
        // below is built and before a command is sent. The current count is taken anew at each
        // check. With 3 matching requests at the start, the check holds from the fourth on.
        return [count, before = count()] { return count() > before; };
    };
    // The order of the rows matters, since each works on the state the previous ones left. Sound
    // goes off before it is turned on, the status window opens before it closes, and the device is
    // disabled, refuses pushId 9, and is then enabled. The same pushId 9 ends as DONE earlier,
    // while the device is active. An unknown command such as 3 also ends as DONE, which makes it a
    // harmless marker in other places.
    const Case cases[] = {
        {"audio off", 8, "DONE", [] { return DeviceSound::IsMuted(); }},
        {"audio on", 11, "DONE", [] { return !DeviceSound::IsMuted(); }},
        {"fetch the schedule", 9, "DONE", requested("/schedule/101")},
        {"reload the configuration", 10, "DONE", requested("/deviceConfig")},
        {"reload the device model", 22, "DONE", requested("/device/me")},
        {"one content again", 30, "DONE", requested("/content/11/")},
        {"default image", 27, "DONE", requested("/customer/v2/default-planogram-image")},
        {"panels on", 13, "DONE",
         [this] { return !panels->actions.empty() && panels->actions.back() == PanelCommandActionType::POWER_ON; }},
        {"panel audio off", 16, "DONE",
         [this] { return platform::ToText(SettingsHelper::GetLocalStorageValue(C::APP_CLIENT_PUSH_FOR_PANEL_ACTION)) == "8"; }},
        {"no such command", 3, "DONE", [] { return true; }},
        {"log upload", 32, "DONE", [] { return true; }},
        {"third-party apps", 33, "DONE", requested("/app-upgrade/tpa")},
        {"status window", 25, "DONE", [this] { return page->Reporting().IsStopSendDeviceAndPanelStatusRunning(); }},
        {"status window closed", 26, "DONE", [this] { return !page->Reporting().IsStopSendDeviceAndPanelStatusRunning(); }},
        {"disable", 5, "DONE", [] { return !LumUtility::IsDeviceActive(); }},
        {"refused while inactive", 9, "NOT_DONE", [] { return !LumUtility::IsDeviceActive(); }},
        {"enable", 12, "DONE", [] { return LumUtility::IsDeviceActive(); }},
    };
    std::int32_t messageId = 100;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Each command gets a new id, so its acknowledgements are counted apart and it is not
        // taken for a repetition. The 17 rows use 101 to 117.
        ++messageId;
        const std::function<bool()> effect = item.effect;
        Send(messageId, item.pushId);
        const std::string received = std::to_string(item.pushId) + ":RECEIVED";
        const std::string final = std::to_string(item.pushId) + ":" + item.outcome;
        // Waiting for two entries and then comparing the whole list checks both the order and that
        // there is no extra entry at that point.
        ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(messageId).size() >= 2; }));
        EXPECT_EQ(Acknowledgements(messageId), (std::vector<std::string>{received, final}));
        // The effect is awaited separately, because a request can reach the server after the final
        // acknowledgement.
        EXPECT_TRUE(PumpUntil(effect, 10s));
    }
    // The command arrives as before, but the panels now answer false, so the second
    // acknowledgement has to say NOT_DONE.
    panels->answers = false;
    Send(++messageId, 14);
    ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(messageId).size() >= 2; }));
    EXPECT_EQ(Acknowledgements(messageId), (std::vector<std::string>{"14:RECEIVED", "14:NOT_DONE"}));

    // Another device of the customer: nothing happens and nothing is acknowledged.
    Send(++messageId, 8, 102);
    // That nothing happens cannot be waited for, so a harmless command follows as a marker. Once
    // it is acknowledged, the message before it has been taken from the queue too, and its empty
    // list means it was ignored. Here the other device's message has id 119 and the marker 120.
    const std::int32_t marker = ++messageId;
    Send(marker, 3);
    ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(marker).size() >= 2; }));
    EXPECT_TRUE(Acknowledgements(marker - 1).empty());
    // The earlier "audio on" command left the sound on, so it would be muted now if the other
    // device's command 8 had been obeyed.
    EXPECT_FALSE(DeviceSound::IsMuted());
}

TEST_F(RemoteCommandsTest, AnAppUpdateIsDoneOnlyWhenTheOfferedPackageArrivesVerified) {
    LUMORA_REQUIRE_BROKER(broker);
    // No companion: the verified package waits for its install.
    const ScopedEnvironmentValue companion("LUMORA_COMPANION", (context.Root() / "no-companion").string());
    const std::string package = std::string("PK\x03\x04", 4) + std::string(200000, 'p');
    const auto packageFile = context.Root() / "package.zip";
    // The unnamed stream is closed at the end of this statement, so the file is complete when its
    // digest is computed on the next line.
    std::ofstream(packageFile, std::ios::binary) << package;
    const std::string md5 = LumUtility::GetMD5HashString(packageFile, "package.zip").value_or("");
    server.ServeFile("/files/Lumora_9.0.0.zip", package);
    // Changes what the server offers next. The link and the served bytes stay the same, so the
    // digest alone decides whether the download is accepted.
    const auto offer = [this](const std::string& version, const std::string& digest) {
        LumPackage offered;
        offered.downloadLink = server.BaseUrl() + "/files/Lumora_9.0.0.zip";
        offered.md5Hash = digest;
        offered.appVersion = version;
        offered.windowsFileName = "Lumora_9.0.0.zip";
        server.SetReply("GET", "/app-upgrade/download2",
                        fakecms::Reply::Json(fakecms::Reply::Envelope(json::Json(offered))));
    };
    page->StartRabbitMQCommunication();
    ASSERT_TRUE(PumpUntil([] { return RabbitMQHelper::IsConsumerRunning(); }));

    struct Case {
        const char* name;
        std::string version;
        std::string digest;
        const char* outcome;
    };
    // The rows build on each other. The first download is rejected for its digest, the second is
    // accepted, and the third offer repeats what the device already holds, which counts as done
    // without fetching it again.
    const Case cases[] = {
        {"a package whose digest does not match", "9.0.0", std::string(32, '0'), "NOT_DONE"},
        {"a verified package", "9.0.0", md5, "DONE"},
        {"nothing newer than the verified package", "9.0.0", md5, "DONE"},
    };
    std::int32_t messageId = 300;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        offer(item.version, item.digest);
        Send(++messageId, 2);
        ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(messageId).size() >= 2; }));
        EXPECT_EQ(Acknowledgements(messageId), (std::vector<std::string>{"2:RECEIVED", std::string("2:") + item.outcome}));
    }
    // The stored name belongs to the package that passed the check.
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_PACKAGE_ZIP_FILE_NAME)),
              "Lumora_9.0.0.zip");
    // Three commands but two downloads: the rejected one and the verified one. A third would mean
    // that the package was fetched although it was already there.
    EXPECT_EQ(server.RequestsTo("/files/Lumora_9.0.0.zip").size(), 2u);

    // An empty offer gives the device nothing to install, so this time the command ends as
    // NOT_DONE although a verified package is waiting.
    server.SetReply("GET", "/app-upgrade/download2", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
    Send(++messageId, 2);
    ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(messageId).size() >= 2; }));
    EXPECT_EQ(Acknowledgements(messageId), (std::vector<std::string>{"2:RECEIVED", "2:NOT_DONE"}));
}

TEST_F(RemoteCommandsTest, ABrokerRestartLosesNoCommandSentAfterTheRecheckAndDuplicatesNone) {
    LUMORA_REQUIRE_BROKER(broker);
    page->StartRabbitMQCommunication();
    ASSERT_TRUE(PumpUntil([] { return RabbitMQHelper::IsConsumerRunning(); }));
    Send(201, 8);
    ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(201).size() >= 2; }));

    broker.Kill();
    // The loss has to be noticed before the broker returns. Otherwise the later wait for a running
    // consumer could be met by the old connection.
    ASSERT_TRUE(PumpUntil([] { return !RabbitMQHelper::IsConsumerRunning(); }));
    ASSERT_TRUE(broker.Start()) << broker.Problem();
    // The 240-second recheck builds a new connection, a new queue and one consumer.
    dispatcher.AdvanceBy(std::chrono::seconds{C::RABBIT_RECHECK_DURATION});
    ASSERT_TRUE(PumpUntil([] { return RabbitMQHelper::IsConsumerRunning(); }));
    Send(202, 11);
    Send(203, 3);
    // 203 was sent last, so its acknowledgements show that 202 has had its turn as well.
    ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(203).size() >= 2; }));
    // Still two entries after the restart: the command handled before it was not delivered and
    // carried out again.
    EXPECT_EQ(Acknowledgements(201), (std::vector<std::string>{"8:RECEIVED", "8:DONE"}));
    EXPECT_EQ(Acknowledgements(202), (std::vector<std::string>{"11:RECEIVED", "11:DONE"}));
    EXPECT_EQ(Acknowledgements(203), (std::vector<std::string>{"3:RECEIVED", "3:DONE"}));
    // Command 8 had muted the sound before the restart, so this shows that command 11, sent
    // afterwards, took effect.
    EXPECT_FALSE(DeviceSound::IsMuted());

    // A later recheck leaves the running consumer alone: still one delivery per message.
    dispatcher.AdvanceBy(std::chrono::seconds{C::RABBIT_RECHECK_DURATION});
    Send(204, 3);
    ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(204).size() >= 2; }));
    // Exactly two entries; a second consumer handling the same message would add more.
    EXPECT_EQ(Acknowledgements(204).size(), 2u);
}

TEST_F(RemoteCommandsTest, ACommandPushedWhileTheWindowIsHiddenAndSentOverAmqpTooIsCarriedOutOnce) {
    LUMORA_REQUIRE_BROKER(broker);
    const auto window = std::make_shared<FakeAppWindow>();
    // Hidden before App receives the window, so the app starts out in the background.
    window->visible = false;
    App app{window};
    const auto backgroundTasks = std::make_shared<BackgroundTaskHost>(dispatcher);
    // The registry is reached through Current() and outlives this test, so earlier registrations
    // are cleared here and the test's own ones at the end.
    BackgroundTaskRegistry::Current().UnregisterAll(false);
    LumUtility::RegisterBackgroundTask();
    backgroundTasks->Start();
    page->StartRabbitMQCommunication();
    ASSERT_TRUE(PumpUntil([] { return RabbitMQHelper::IsConsumerRunning(); }));
    // The number of configuration requests before the first command; pushId 10 reloads the
    // configuration, which makes each execution countable.
    const std::size_t configRequests = server.RequestsTo("/deviceConfig").size();
    const auto push = [](std::int32_t messageId) {
        // Goes straight to the registry's push event and past the broker. The messageId is the
        // same as in the copy sent over AMQP, and that is what marks the two as one command.
        BackgroundTaskRegistry::Current().PushNotificationReceived.Invoke(
            R"({"messageId":)" + std::to_string(messageId) + R"(,"pushId":10,"deviceId":101})");
    };
    const auto settled = [&](std::int32_t marker) {
        // The marker shows that the broker's messages are handled, but a pushed copy runs in a
        // background activation of its own. Both must have ended before the acknowledgements are
        // compared, or a late duplicate could be missed.
        return PumpUntil([&] { return Acknowledgements(marker).size() >= 2 && backgroundTasks->RunningActivations() == 0; });
    };

    // Pushed first, then delivered by the broker.
    push(301);
    Send(301, 10);
    Send(302, 3);
    ASSERT_TRUE(settled(302));
    // Delivered by the broker first, then pushed.
    Send(303, 10);
    // The broker's copy is finished before the same id is pushed, so the pushed one meets a
    // command that is already done. In the first half the two copies may overlap.
    ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(303).size() >= 2; }));
    push(303);
    Send(304, 3);
    ASSERT_TRUE(settled(304));

    EXPECT_EQ(Acknowledgements(301), (std::vector<std::string>{"10:RECEIVED", "10:DONE"}));
    EXPECT_EQ(Acknowledgements(303), (std::vector<std::string>{"10:RECEIVED", "10:DONE"}));
    // Four deliveries of pushId 10 but two requests: one for message 301 and one for 303.
    EXPECT_EQ(server.RequestsTo("/deviceConfig").size(), configRequests + 2);
    backgroundTasks->Stop();
    BackgroundTaskRegistry::Current().UnregisterAll(false);
}

TEST_F(RemoteCommandsTest, DeletingContentRestartingAndRemovingActOnTheWholeDevice) {
    LUMORA_REQUIRE_BROKER(broker);
    namespace fs = std::filesystem;
    // The companion stands in for the restart: it only notes the group it was started with.
    const fs::path companion = LumUtility::LocalFolder().parent_path() / "recording-companion";
    const fs::path started = LumUtility::LocalFolder().parent_path() / "companion-starts.txt";
    // The script appends its first argument as one line to the file, so each start leaves one line
    // with the group's name. It needs a POSIX shell, and the permissions set next make it
    // executable.
    std::ofstream(companion) << "#!/bin/sh\necho \"$1\" >> '" << started.string() << "'\n";
    fs::permissions(companion, fs::perms::owner_all);
    // Held in an optional so that the override can be ended in the middle of the test by reset.
    std::optional<ScopedEnvironmentValue> companionProgram(std::in_place, "LUMORA_COMPANION", companion.string());
    // Reads the file afresh at each call. Before the first start the file does not exist, the loop
    // reads nothing and the list is empty.
    const auto startedGroups = [&started] {
        std::vector<std::string> groups;
        std::ifstream lines(started);
        for (std::string line; std::getline(lines, line);) groups.push_back(line);
        return groups;
    };
    // A file in the content folder that does not come from the server; its disappearance shows
    // that the folder was really cleared.
    const fs::path leftover = LumUtility::LocalFolder() / C::CONTENT_FOLDER_NAME / "leftover.bin";
    fs::create_directories(leftover.parent_path());
    std::ofstream(leftover) << "stale";
    page->StartRabbitMQCommunication();
    ASSERT_TRUE(PumpUntil([] { return RabbitMQHelper::IsConsumerRunning(); }));

    const std::size_t schedulesBefore = server.RequestsTo("/schedule/101").size();
    Send(301, 1);
    ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(301).size() >= 2; }));
    EXPECT_EQ(Acknowledgements(301), (std::vector<std::string>{"1:RECEIVED", "1:DONE"}));
    // After deleting its content the device must ask for the schedule again. The count is compared
    // with the one taken before the command, because the device may have fetched the schedule
    // earlier.
    EXPECT_TRUE(PumpUntil([&] { return server.RequestsTo("/schedule/101").size() > schedulesBefore; }, 10s));
    EXPECT_FALSE(fs::exists(leftover));

    Send(302, 17);
    ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(302).size() >= 2; }));
    EXPECT_EQ(Acknowledgements(302), (std::vector<std::string>{"17:RECEIVED", "17:DONE"}));
    // The companion is a process of its own and may write its line after the acknowledgement, so
    // the test waits for it and then requires exactly one start.
    EXPECT_TRUE(PumpUntil([&] { return !startedGroups().empty(); }, 10s));
    EXPECT_EQ(startedGroups(), (std::vector<std::string>{C::GROUP_ACTION_RESTART}));
    // The restart part is over, so the recording companion is taken away before the device is
    // removed.
    companionProgram.reset();

    Send(303, 6);
    // Waits for exactly one navigation to onboarding, the visible end of the removal.
    ASSERT_TRUE(PumpUntil([&] { return host->onboardingNavigations == 1; }));
    // Its end is still reported, and refused: the token went with the data, and a wiped device is not logged in again.
    ASSERT_TRUE(PumpUntil([&] { return Acknowledgements(303).size() >= 2; }));
    EXPECT_TRUE(page->isRemovedDevice());
    // Removal deletes the server's token but keeps the identifier that the client generated, so
    // the device keeps its own identity.
    EXPECT_FALSE(SettingsHelper::GetLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN).has_value());
    EXPECT_EQ(platform::ToText(SettingsHelper::ReadSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, false)),
              "TESTDEVICE01");
    // The server lists the final acknowledgement even though it refuses it, so both entries are
    // present.
    EXPECT_EQ(Acknowledgements(303), (std::vector<std::string>{"6:RECEIVED", "6:DONE"}));
    EXPECT_TRUE(server.RequestsTo("/device/login").empty());
}

}  // namespace
}  // namespace lumora::testing
