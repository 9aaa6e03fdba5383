/*
 * Runs the player's background tasks, the 15-minute trigger and the push messages, against a fake
 * server while the window is hidden. An event or a timer starts an activation in the task host,
 * which works through the dispatcher; the tests pump until no activation is running and then
 * compare the server's requests, the log and the stored settings. A command is known by its
 * message id, which links the push path and the AMQP path through the shared command handler. The
 * registry, the command handler and the download flags are static, so the fixture has to restore
 * them after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/AppUpgradePackage.h"
#include "control/RemoteCommandHandler.h"
#include "download/DownloadingHelper.h"
#include "foundation/BackgroundTaskRegistry.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityBackgroundTasks.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "player/App.h"
#include "player/BackgroundTaskHost.h"
#include "player/FakeAppWindow.h"
#include "player/MainPageLogic.h"
#include "player/SampleDeviceFixture.h"
#include "records/StorageHousekeeping.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/TempFolder.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using namespace std::chrono_literals;

// An onboarded device of the sample customer whose window is not visible (a third-party app holds
// the screen), with the player's background tasks registered and run by the task host.
class BackgroundTasksTest : public SampleDeviceFixture {
protected:
    // The registry is emptied before the tasks are registered, so none left over can run twice,
    // and the host starts only once the command handler and the registrations are in place. The
    // acknowledge reply is needed because each command carried out reports to that address.
    BackgroundTasksTest() {
        server.SetReply("PUT", "/push/acknowledge", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)),
                        fakecms::Access::Device);
        window->visible = false;
        // A fixed reading keeps the tests independent of the space on the machine's own disk.
        LumUtility::SetFreeSpaceSource([] { return 80.0; });
        RemoteCommandHandler::Install(std::make_shared<RemoteCommandHandler>());
        BackgroundTaskRegistry::Current().UnregisterAll(false);
        LumUtility::RegisterBackgroundTask();
        host->Start();
        dispatcher.RunUntilIdle();
    }
    // The host is stopped and the tasks are unregistered first, so nothing new begins. Running
    // activations and downloads are then pumped to their end while the command handler is still
    // installed, and only after that are the handler, the free-space source and the cancel flag
    // reset for the next test.
    ~BackgroundTasksTest() override {
        host->Stop();
        BackgroundTaskRegistry::Current().UnregisterAll(false);
        PumpUntil([this] { return host->RunningActivations() == 0 && !DownloadingHelper::IsDownloadingInProgress; });
        RemoteCommandHandler::Install(nullptr);
        LumUtility::SetFreeSpaceSource({});
        DownloadingHelper::IsCancelDownloadRequested = false;
        Settle();
    }

    bool PumpUntil(const std::function<bool()>& condition) { return testing::PumpUntil(dispatcher, condition); }
    // Waits for the running activations, then for the jobs and log lines they left.
    bool ActivationsEnded() {
        // The outcome is kept before settling, so a wait that failed is still reported to the
        // caller after the remaining jobs and log lines are done.
        const bool ended = PumpUntil([this] { return host->RunningActivations() == 0; });
        Settle();
        return ended;
    }

    // Raises the push event with a JSON message. The text in more is inserted as it stands before
    // the closing brace, so it has to begin with a comma. The default device id 101 is the one the
    // server requests in these tests are made for.
    static void Push(std::int32_t messageId, std::int32_t pushId, std::int32_t deviceId = 101,
                     const std::string& more = {}) {
        BackgroundTaskRegistry::Current().PushNotificationReceived.Invoke(
            R"({"messageId":)" + std::to_string(messageId) + R"(,"pushId":)" + std::to_string(pushId) +
            R"(,"deviceId":)" + std::to_string(deviceId) + more + "}");
    }

    // Each entry has the form of the push id and the state, such as 10:RECEIVED, in the order in
    // which they were sent.
    std::vector<std::string> Acknowledgements(std::int32_t messageId) const {
        return testing::Acknowledgements(server, messageId);
    }

    std::shared_ptr<FakeAppWindow> window = std::make_shared<FakeAppWindow>();
    App app{window};
    std::shared_ptr<BackgroundTaskHost> host = std::make_shared<BackgroundTaskHost>(dispatcher);
};

TEST_F(BackgroundTasksTest, EveryFifteenMinutesTheTriggerRunsTheUpgradeCheckTheDueSyncAndTheHousekeeping) {
    // One second short of the interval nothing may have run; the single second added below then
    // sets off the trigger.
    dispatcher.AdvanceBy(15min - 1s);
    Settle();
    EXPECT_FALSE(logs->Contains("CheckAppUpgrade =>"));
    EXPECT_TRUE(server.RequestsTo("/schedule/101").empty());

    dispatcher.AdvanceBy(1s);
    ASSERT_TRUE(ActivationsEnded());
    EXPECT_TRUE(logs->Contains("CheckAppUpgrade => Available: False, ignoreUpgradeTime: False"));
    // A full sync is due on a device that never synced: the schedule, the media and the package
    // request, then the upgrade check that ignores the panel time.
    EXPECT_EQ(server.RequestsTo("/schedule/101").size(), 1u);
    EXPECT_FALSE(server.RequestsTo("/media/101").empty());
    EXPECT_FALSE(server.RequestsTo("/app-upgrade/download2").empty());
    EXPECT_TRUE(logs->Contains("CheckAppUpgrade => Available: False, ignoreUpgradeTime: True"));
    EXPECT_FALSE(Stored(C::SETTING_LAST_ARCHIVE_OR_DELETE_OLD_FILE_TIME).empty());
    // The third-party-app packages with the sync, and the apps' versions once a day.
    EXPECT_FALSE(server.RequestsTo("/app-upgrade/tpa").empty());
    EXPECT_FALSE(Stored(C::SETTING_TPA_LAST_REQUEST_DATE).empty());

    // The next run: the sync is no longer due, the housekeeping runs again, and a failed package
    // request is repeated.
    SettingsHelper::RemoveLocalStorageKey(C::SETTING_LAST_ARCHIVE_OR_DELETE_OLD_FILE_TIME);
    // The failure mark makes the next run ask for the package again although no sync is due.
    // Removing the housekeeping time above lets a new value prove that the housekeeping ran.
    SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_PACKAGE_API_FAILED, std::string("true"));
    // Counted just before the second run, because the first may have asked more than once and only
    // the increase matters.
    const std::size_t packageRequests = server.RequestsTo("/app-upgrade/download2").size();
    dispatcher.AdvanceBy(15min);
    ASSERT_TRUE(ActivationsEnded());
    // One line from each of the two runs. The sync's own upgrade check logs True instead and so is
    // not counted here.
    EXPECT_EQ(logs->Count("CheckAppUpgrade => Available: False, ignoreUpgradeTime: False"), 2u);
    EXPECT_EQ(server.RequestsTo("/schedule/101").size(), 1u);
    EXPECT_FALSE(Stored(C::SETTING_LAST_ARCHIVE_OR_DELETE_OLD_FILE_TIME).empty());
    EXPECT_EQ(server.RequestsTo("/app-upgrade/download2").size(), packageRequests + 1);
}

// The stored check date is the only trace expected: the inactive mark stops the run before the
// upgrade check and the sync.
TEST_F(BackgroundTasksTest, TheTriggerOfAnInactiveDeviceOnlyAsksWhetherItIsActiveAgain) {
    SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, true);
    dispatcher.AdvanceBy(15min);
    ASSERT_TRUE(ActivationsEnded());
    EXPECT_FALSE(Stored(C::SETTING_LAST_ACTIVE_CHECK_DATE).empty());
    EXPECT_FALSE(logs->Contains("CheckAppUpgrade =>"));
    EXPECT_TRUE(server.RequestsTo("/schedule/101").empty());
}

TEST_F(BackgroundTasksTest, ADeviceWithoutServerIdEndsEveryActivationAtOnce) {
    // Removed after the tasks were registered, so both the push and the timer still start
    // activations, and these have to end by themselves without a log line or an acknowledgement.
    SettingsHelper::RemoveLocalStorageKey(C::SERVER_GENERATED_DEVICE_IDENTIFIER);
    Push(301, 10);
    dispatcher.AdvanceBy(15min);
    ASSERT_TRUE(ActivationsEnded());
    EXPECT_FALSE(logs->Contains("Push In Background"));
    EXPECT_FALSE(logs->Contains("CheckAppUpgrade =>"));
    EXPECT_TRUE(server.RequestsTo("/push/acknowledge").empty());
}

TEST_F(BackgroundTasksTest, APushCommandIsCarriedOutOnceAndAcknowledgedWhicheverChannelBringsItAgain) {
    Push(401, 10);
    ASSERT_TRUE(ActivationsEnded());
    // Push id 10 leads to one request for the device configuration, which serves below as the
    // count of how often the command was carried out.
    EXPECT_EQ(Acknowledgements(401), (std::vector<std::string>{"10:RECEIVED", "10:DONE"}));
    EXPECT_EQ(server.RequestsTo("/deviceConfig").size(), 1u);

    // The same message again over push, then over AMQP as the main page takes it up.
    Push(401, 10);
    ASSERT_TRUE(ActivationsEnded());
    // This processor reports success without doing anything, so a further configuration request
    // could come only from the background path.
    CommandProcessor foreground = [](const LumCommandNotification&) -> platform::Task<bool> { co_return true; };
    platform::Task<void> overAmqp = RemoteCommandHandler::Current()->HandleCommands(
        R"({"messageId":401,"pushId":10,"deviceId":101})", true, foreground);
    ASSERT_TRUE(PumpUntil([&overAmqp] { return overAmqp.IsCompleted(); }));
    // Still the two acknowledgements of the first delivery: a repeated message id is neither
    // carried out nor acknowledged again, whichever path brings it.
    EXPECT_EQ(Acknowledgements(401).size(), 2u);
    EXPECT_EQ(server.RequestsTo("/deviceConfig").size(), 1u);

    // Taken up over AMQP first, the push copy is not carried out.
    platform::Task<void> first = RemoteCommandHandler::Current()->HandleCommands(
        R"({"messageId":402,"pushId":10,"deviceId":101})", true, foreground);
    ASSERT_TRUE(PumpUntil([&first] { return first.IsCompleted(); }));
    Push(402, 10);
    ASSERT_TRUE(ActivationsEnded());
    // Both acknowledgements come from the AMQP delivery. The push copy adds none, and the
    // configuration count stays at 1.
    EXPECT_EQ(Acknowledgements(402), (std::vector<std::string>{"10:RECEIVED", "10:DONE"}));
    EXPECT_EQ(server.RequestsTo("/deviceConfig").size(), 1u);
}

// One command asks for two things, the list of third-party apps and their packages, each exactly
// once.
TEST_F(BackgroundTasksTest, AThirdPartyAppUpdatePushStartsThePackagePass) {
    Push(501, 33);
    ASSERT_TRUE(ActivationsEnded());
    EXPECT_EQ(Acknowledgements(501), (std::vector<std::string>{"33:RECEIVED", "33:DONE"}));
    EXPECT_EQ(server.RequestsTo("/tpapp").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/app-upgrade/tpa").size(), 1u);
}

TEST_F(BackgroundTasksTest, APushIsLeftAloneWhenItIsForAnotherDeviceTheWindowIsVisibleOrTheForegroundServesIt) {
    struct Case {
        const char* name;
        std::int32_t messageId;
        std::int32_t pushId;
        std::int32_t deviceId;
        bool visible;
    };
    // Each row departs from the accepted push in one respect: the device, the visibility or the
    // push id. The message ids differ so that no row is passed over merely as a repeat of another.
    const Case cases[] = {
        {"another device", 501, 10, 102, false},
        {"window visible", 502, 10, 101, true},
        {"a panel command", 503, 13, 101, false},
        {"no such command", 504, 3, 101, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        window->visible = item.visible;
        Push(item.messageId, item.pushId, item.deviceId);
        ASSERT_TRUE(ActivationsEnded());
        EXPECT_TRUE(Acknowledgements(item.messageId).empty());
    }
    // Two of the rows carry push id 10, which would have asked for the configuration, so an empty
    // list covers both.
    EXPECT_TRUE(server.RequestsTo("/deviceConfig").empty());
    EXPECT_TRUE(logs->Contains("Command for device 102 ignored"));

    // The panel command is still the foreground's when it comes over AMQP.
    bool carriedOut = false;
    CommandProcessor foreground = [&carriedOut](const LumCommandNotification&) -> platform::Task<bool> {
        carriedOut = true;
        co_return true;
    };
    // Message 503 was already seen over push in the loop. That it is carried out now shows that a
    // push left alone does not mark its message id as handled.
    platform::Task<void> overAmqp = RemoteCommandHandler::Current()->HandleCommands(
        R"({"messageId":503,"pushId":13,"deviceId":101})", true, foreground);
    ASSERT_TRUE(PumpUntil([&overAmqp] { return overAmqp.IsCompleted(); }));
    EXPECT_TRUE(carriedOut);
}

TEST_F(BackgroundTasksTest, ADeleteContentCommandKeepsTheMediaWhileABatchStillWritesThem) {
    const fs::path media = LumUtility::LocalFolder() / "Content" / "900";
    fs::create_directories(media.parent_path());
    std::ofstream(media) << "being written";
    // Set by hand in place of a real batch, so the test decides when the batch ends.
    DownloadingHelper::IsDownloadingInProgress = true;

    Push(601, 1);
    dispatcher.RunUntilIdle();
    // The command first asks the batch to stop and then waits for it. Deleting at once would take
    // away a file that is still being written.
    EXPECT_TRUE(DownloadingHelper::IsCancelDownloadRequested);
    // Ten seconds of virtual time pass without the file being deleted or the schedule fetched, so
    // the command is still waiting for the batch.
    dispatcher.AdvanceBy(10s);
    dispatcher.RunUntilIdle();
    EXPECT_TRUE(fs::exists(media));
    EXPECT_TRUE(server.RequestsTo("/schedule/101").empty());

    // The batch ends on the request: the media go, the schedule is fetched again.
    DownloadingHelper::IsDownloadingInProgress = false;
    DownloadingHelper::IsCancelDownloadRequested = false;
    ASSERT_TRUE(ActivationsEnded());
    EXPECT_FALSE(fs::exists(media));
    EXPECT_EQ(server.RequestsTo("/schedule/101").size(), 1u);
    EXPECT_EQ(Acknowledgements(601), (std::vector<std::string>{"1:RECEIVED", "1:DONE"}));
}

// The page logic needs a host to be built, but nothing in these tests looks at navigation, so the
// call does nothing.
class NoPageHost final : public IMainPageHost {
public:
    void NavigateToOnboarding() override {}
};

TEST_F(BackgroundTasksTest, AnUpgradeCommandAsksForTheNewestPackageThenChecksTheUpgradeInBothPaths) {
    // The extra field is stored as the text True, which is checked below along with the single
    // package request.
    Push(701, 2, 101, R"(,"instantAppUpgrade":true)");
    ASSERT_TRUE(ActivationsEnded());
    EXPECT_EQ(Acknowledgements(701), (std::vector<std::string>{"2:RECEIVED", "2:DONE"}));
    EXPECT_EQ(Stored(C::SETTING_INSTANT_APP_UPGRADE), "True");
    EXPECT_EQ(server.RequestsTo("/app-upgrade/download2").size(), 1u);

    // The main page's command also runs the upgrade check once the package request is answered; the
    // server offers nothing newer, so the command is done.
    LumPackage installed;
    installed.downloadLink = server.BaseUrl() + "/files/Lumora_0.0.1.zip";
    installed.appVersion = "0.0.1";
    installed.windowsFileName = "Lumora_0.0.1.zip";
    // Replaces the server's answer from here on, so the page's request gets the 0.0.1 package.
    server.SetReply("GET", "/app-upgrade/download2", fakecms::Reply::Json(fakecms::Reply::Envelope(json::Json(installed))));
    const auto page =
        std::make_shared<MainPageLogic>(root, std::make_shared<NoPageHost>(), std::make_shared<ILayoutScheduleHost>());
    // Called directly and not through the command handler, so no message id is involved and the
    // task's own result tells whether the command succeeded.
    platform::Task<bool> command = page->ProcessCommands(2, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(PumpUntil([&command] { return command.IsCompleted(); }));
    EXPECT_TRUE(command.Result());
    Settle();
    // One request came from the push and one from the page.
    EXPECT_EQ(server.RequestsTo("/app-upgrade/download2").size(), 2u);
    EXPECT_TRUE(logs->Contains("CheckAppUpgrade => Available: False, ignoreUpgradeTime: False"));
}

TEST_F(BackgroundTasksTest, ARemoveCommandWipesDataAndSettingsAndHasTheCompanionDeleteTheTaskSchedule) {
    TempFolder companionFolder;
    const fs::path companion = companionFolder.Path() / "companion.sh";
    const fs::path launches = companionFolder.Path() / "launches.txt";
    // The script appends its first argument to a file, which makes the companion's call visible to
    // the test. The temporary stream closes at the end of the statement, so the script is complete
    // before it is made executable.
    std::ofstream(companion) << "#!/bin/sh\necho \"$1\" >> '" << launches.string() << "'\n";
    fs::permissions(companion, fs::perms::owner_all);
    std::optional<ScopedEnvironmentValue> companionProgram(std::in_place, "LUMORA_COMPANION", companion.string());
    const fs::path media = LumUtility::LocalFolder() / "Content" / "900";
    fs::create_directories(media.parent_path());
    std::ofstream(media) << "media";

    Push(801, 6);
    ASSERT_TRUE(ActivationsEnded());
    // Withdrawn only after the activation has ended, because the companion's path is read while
    // the command runs.
    companionProgram.reset();

    EXPECT_FALSE(fs::exists(media));
    EXPECT_TRUE(Stored(C::SERVER_GENERATED_DEVICE_IDENTIFIER).empty());
    // Only the first acknowledgement is fixed here: the command has to be reported as received,
    // and the device identifier is gone by the end.
    ASSERT_FALSE(Acknowledgements(801).empty());
    EXPECT_EQ(Acknowledgements(801).front(), "6:RECEIVED");
    // The companion runs as a separate process, so its file can appear after the activation has
    // ended and has to be waited for.
    ASSERT_TRUE(PumpUntil([&launches] { return fs::exists(launches); }));
    std::string group;
    std::ifstream(launches) >> group;
    EXPECT_EQ(group, "GroupActionDeleteTaskSchedule");
}

}  // namespace
}  // namespace lumora::testing
