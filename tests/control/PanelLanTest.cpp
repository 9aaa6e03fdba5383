#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "control/LanPanelEmulator.h"
#include "control/PanelHelper.h"
#include "control/PanelTestDevice.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "platform/StopRequest.h"
#include "platform/ThreadPool.h"
#include "records/PanelStatusManager.h"
#include "records/PanelStatusSampling.h"
#include "records/SQLiteHelper.h"
#include "support/CapturingLogSink.h"
#include "support/PollUntil.h"
#include "support/RunTaskToEnd.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using namespace std::chrono;
using Emulator = testing::LanPanelEmulator;
using Fault = Emulator::Fault;
using Command = PanelCommandActionType;
using testing::Panel;

constexpr const char* kPassword = "qwertyuio";

class PanelLanTest : public ::testing::Test {
protected:
    // The constructor body runs after the members are initialised, so the sink already exists
    // although it is declared last.
    PanelLanTest() { LogHelper::InstallSink(sink); }
    // Log entries are written in the background, so the queue is drained before the sink is taken
    // away. The installed control and query are removed here, while the dispatcher member still
    // exists, and cannot leak into the next test.
    ~PanelLanTest() override {
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
        PanelPowerControl::Install(nullptr);
        PanelStatusQuery::Install(nullptr);
    }

    // Uses the same password as Helper, so a protected exchange succeeds unless the test changes
    // one side.
    static Emulator::Options Options(std::string protocol, bool isProtected) {
        Emulator::Options options;
        options.protocol = std::move(protocol);
        options.isProtected = isProtected;
        options.password = kPassword;
        return options;
    }

    // Quick time-outs for the fault cases; generous ones where the panel answers.
    PanelHelper Helper(std::uint16_t port, std::uint16_t zdPort = 9, milliseconds timeout = 5s) {
        PanelLinkSettings settings;
        settings.userName = LumConstants::RJ45_PANEL_USER_NAME;
        settings.password = kPassword;
        settings.lanPort = port;
        settings.lanPortZd = zdPort;
        settings.timings.connect = 5s;
        // One value covers both waits. A test with a silent panel passes 300ms, since the wait is
        // paid again on each attempt.
        settings.timings.greeting = timeout;
        settings.timings.answer = timeout;
        // A failing command is tried ten times, so the pause between attempts has to be tiny here.
        settings.timings.lanRetryDelay = 1ms;
        return PanelHelper(std::move(settings));
    }

    // With panelId 0 the action goes to all panels of the stored device; another id picks the
    // panel that has it.
    bool Act(PanelHelper& helper, Command command, int panelId = 0) {
        return testing::RunPanelAction(dispatcher, helper, command, panelId);
    }
    // Accepts a temporary helper. The parameter has a name and is therefore an lvalue, so the call
    // goes to the overload above and not back to this one. The temporary lives until the action
    // has ended, because Act returns only then.
    bool Act(PanelHelper&& helper, Command command, int panelId = 0) { return Act(helper, command, panelId); }
    // For calls that return a text or a list rather than the plain success of an action.
    template <typename T>
    T Run(platform::Task<T> task) {
        return testing::RunTaskToEnd(dispatcher, std::move(task));
    }

    testing::TestAppContext context;
    platform::ManualDispatcher dispatcher;
    // Refers to the dispatcher, so it must be declared after it and is destroyed before it.
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    std::shared_ptr<testing::CapturingLogSink> sink = std::make_shared<testing::CapturingLogSink>();
};

TEST_F(PanelLanTest, EachProtocolAndModeGetsItsExactMessage) {
    const struct {
        const char* protocol;
        bool isProtected;
        std::string expected;
    } cases[] = {
        {"NTC", true, ""},
        {"NTC", false, "00PON"},
        {"PDP", true, ""},
        {"PDP", false, "\x02PON\x03"},
    };
    for (const auto& c : cases) {
        Emulator panel(Options(c.protocol, c.isProtected));
        // Options leaves the challenge at the emulator's default, so the expected digest can be
        // worked out before the panel is contacted. The protected rows keep their expected text
        // empty until then.
        const std::string challenge = Emulator::Options{}.challenge;
        std::string expected = c.expected;
        if (c.isProtected) {
            expected = std::string(c.protocol) == "NTC"
                           ? testing::Md5Hex("admin1:" + std::string(kPassword) + ":" + challenge) + "00PON"
                           : testing::Md5Hex(challenge + kPassword) + "\x02PON\x03";
        }
        testing::StoreDeviceWithPanels({Panel(3, "127.0.0.1", std::nullopt)});
        EXPECT_TRUE(Act(Helper(panel.Port()), Command::POWER_ON)) << c.protocol << c.isProtected;
        // Exactly one message also shows that a command that succeeded is not sent again.
        EXPECT_EQ(panel.Messages(), std::vector<std::string>{expected}) << c.protocol << c.isProtected;
    }
}

TEST_F(PanelLanTest, PowerCommandsThatWentThroughStoreTheLastOnTime) {
    Emulator panel(Options("NTC", true));
    testing::StoreDeviceWithPanels({Panel(3, "127.0.0.1", "RJ45")});
    auto helper = Helper(panel.Port());
    EXPECT_TRUE(Act(helper, Command::AUDIO_MUTE));
    EXPECT_EQ(testing::LastOnTime(), std::nullopt);
    EXPECT_TRUE(Act(helper, Command::POWER_OFF));
    // The last-on time is stored for a switch-off too, not just for a switch-on, while the mute
    // above left it unset.
    EXPECT_NE(testing::LastOnTime(), std::nullopt);
}

TEST_F(PanelLanTest, TheZdKeySelectsTheSecondPortAndAPanelIdSelectsOnePanel) {
    Emulator standard(Options("NTC", true));
    // Unprotected, so the message is a fixed text without a digest.
    Emulator zd(Options("PDP", false));
    testing::StoreDeviceWithPanels({Panel(1, "127.0.0.1", "rj45_zd"), Panel(2, "127.0.0.1", "RJ45")});
    auto helper = Helper(standard.Port(), zd.Port());
    EXPECT_TRUE(Act(helper, Command::POWER_ON, 1));
    EXPECT_EQ(zd.Messages(), std::vector<std::string>{"\x02PON\x03"});
    EXPECT_TRUE(standard.Messages().empty());
    // No panel has the id 5. That counts as success and opens no connection, so the total stays at
    // the one from the call before.
    EXPECT_TRUE(Act(helper, Command::POWER_ON, 5));
    EXPECT_EQ(standard.Connections() + zd.Connections(), 1);
    // Without an id both panels are addressed: the standard port gets its first connection, the
    // second port goes from 1 to 2.
    EXPECT_TRUE(Act(helper, Command::POWER_ON));
    EXPECT_EQ(standard.Connections(), 1);
    EXPECT_EQ(zd.Connections(), 2);
}

TEST_F(PanelLanTest, AWrongDigestIsRefusedTenTimesAndFails) {
    auto options = Options("NTC", true);
    // The emulator now expects another password than the helper hashes, so it answers every digest
    // with a refusal.
    options.password = "otherpass";
    Emulator panel(options);
    testing::StoreDeviceWithPanels({Panel(3, "127.0.0.1", std::nullopt)});
    EXPECT_FALSE(Act(Helper(panel.Port()), Command::POWER_ON));
    EXPECT_EQ(panel.Connections(), 10);
    // A power command that failed must not leave a last-on time behind.
    EXPECT_EQ(testing::LastOnTime(), std::nullopt);
}

TEST_F(PanelLanTest, AStopOfThePlayerEndsTheRetriesOfAFailingPanel) {
    auto options = Options("NTC", true);
    options.password = "otherpass";
    Emulator panel(options);
    testing::StoreDeviceWithPanels({Panel(3, "127.0.0.1", std::nullopt)});
    // The stop is requested before the action starts. The first attempt is still made and only the
    // retries are dropped, hence one connection instead of ten.
    platform::RequestStop();
    const bool done = Act(Helper(panel.Port()), Command::POWER_ON);
    // The request is process-wide, so it is withdrawn at once; otherwise later tests would lose
    // their retries.
    platform::ResetStopRequest();
    EXPECT_FALSE(done);
    EXPECT_EQ(panel.Connections(), 1);
}

TEST_F(PanelLanTest, ASilentClosedOrGarbledPanelFailsEveryAttempt) {
    const Fault faults[] = {Fault::SilentGreeting, Fault::SilentAnswer, Fault::CloseAfterGreeting,
                            Fault::GarbageGreeting};
    for (const Fault fault : faults) {
        auto options = Options("NTC", true);
        options.fault = fault;
        Emulator panel(options);
        testing::StoreDeviceWithPanels({Panel(3, "127.0.0.1", std::nullopt)});
        // A silent panel costs its time-out on each of the ten attempts, about 10 x 300 ms = 3 s
        // per silent fault.
        EXPECT_FALSE(Act(Helper(panel.Port(), 9, 300ms), Command::AUDIO_UNMUTE)) << static_cast<int>(fault);
        EXPECT_EQ(panel.Connections(), 10) << static_cast<int>(fault);
    }
}

TEST_F(PanelLanTest, ARefusedConnectionIsAConnectivityErrorButAMissingAnswerIsNotLogged) {
    // An emulator is started just to get a port number. Once it has left the inner scope nothing
    // listens there, and a connection is refused.
    std::uint16_t closedPort = 0;
    {
        Emulator gone(Options("NTC", true));
        closedPort = gone.Port();
    }
    auto helper = Helper(closedPort, 9, 300ms);
    const std::string refused = Run(helper.SendCommandToRJPort("127.0.0.1", Command::POWER_ON, "", 12));
    EXPECT_TRUE(PanelHelper::IsFailedResponse(refused)) << refused;
    // Errors reach the sink in the background, so reading it before the log is idle could find
    // nothing yet.
    LogHelper::WaitUntilIdle();
    ASSERT_EQ(sink->DeviceErrors().size(), 1u);
    EXPECT_EQ(sink->DeviceErrors()[0].errorCode, static_cast<int>(DeviceErrorCodeType::PANEL_CONNECTIVITY));
    EXPECT_EQ(sink->DeviceErrors()[0].panelId, 12);

    auto options = Options("NTC", true);
    options.fault = Fault::SilentAnswer;
    Emulator silent(options);
    const std::string missing =
        Run(Helper(silent.Port(), 9, 300ms).SendCommandToRJPort("127.0.0.1", Command::POWER_ON, "", 0));
    EXPECT_TRUE(PanelHelper::IsFailedResponse(missing)) << missing;
    LogHelper::WaitUntilIdle();
    // Still the one error from the refused connection: a panel that greets and then stays silent
    // yields a failed reply but no further device error.
    EXPECT_EQ(sink->DeviceErrors().size(), 1u);
}

TEST_F(PanelLanTest, ALanPanelWithoutAddressIsAFailedMessage) {
    // The RJ45 key keeps this panel on the LAN route although its address is blank, so the action
    // fails and does not fall back to a serial port.
    testing::StoreDeviceWithPanels({Panel(4, "  ", "RJ45")});
    EXPECT_FALSE(Act(Helper(9), Command::POWER_ON));
    EXPECT_EQ(testing::LastOnTime(), std::nullopt);
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(sink->Contains("In PanelHelper.PanelAction - Exception For panelID: 4, Panel IP cannot be empty."));
}

TEST_F(PanelLanTest, ADeviceWithoutPanelsSucceedsAndStoresTheLastOnTimeForPowerCommandsOnly) {
    // With no panels there is nothing to send and nothing that can fail, so the action succeeds. A
    // power command then stores the time as if it had gone through.
    testing::StoreDeviceWithPanels({});
    auto helper = Helper(9);
    EXPECT_TRUE(Act(helper, Command::AUDIO_MUTE));
    EXPECT_EQ(testing::LastOnTime(), std::nullopt);
    EXPECT_TRUE(Act(helper, Command::POWER_ON));
    EXPECT_NE(testing::LastOnTime(), std::nullopt);
}

// An entry reads power#mute#panel id. Power is 0 for off, 1 for on and 2 for no usable answer;
// mute is 1 unless the panel reports that it is not muted.
TEST_F(PanelLanTest, StatusEntriesFollowThePanelsAnswers) {
    auto off = Options("NTC", true);
    Emulator offPanel(off);
    auto on = Options("PDP", true);
    on.power = true;
    on.muted = false;
    Emulator onPanel(on);
    auto silentOptions = Options("NTC", true);
    silentOptions.fault = Fault::SilentAnswer;
    Emulator silent(silentOptions);

    EXPECT_EQ(Run(Helper(offPanel.Port()).CollectPanelStatus(std::vector{Panel(5, "127.0.0.1", "RJ45")})),
              std::vector<std::string>{"0#1#5"});
    // A panel that is off is asked for its power only. Its mute state is not queried and is given
    // as 1.
    EXPECT_EQ(offPanel.Messages().size(), 1u);
    EXPECT_EQ(Run(Helper(9, onPanel.Port()).CollectPanelStatus(std::vector{Panel(6, "127.0.0.1", "RJ45_ZD")})),
              std::vector<std::string>{"1#0#6"});
    EXPECT_EQ(Run(Helper(silent.Port(), 9, 300ms).CollectPanelStatus(std::vector{Panel(7, "127.0.0.1", "")})),
              std::vector<std::string>{"2#1#7"});
    // A status query makes one attempt, unlike a command with its ten.
    EXPECT_EQ(silent.Connections(), 1);
    // A LAN panel without an address puts the error text into the list in place of a status entry.
    EXPECT_EQ(
        Run(Helper(9).CollectPanelStatus(std::vector{Panel(8, "", "RJ45")})),
        std::vector<std::string>{"In PanelHelper.PanelAction - Exception For panelID: 8, Panel IP cannot be empty."});
}

TEST_F(PanelLanTest, ThePowerScheduleAndTheStatusQueryDriveTheInstalledPanelControl) {
    Emulator panel(Options("NTC", true));
    testing::StoreDeviceWithPanels({Panel(3, "127.0.0.1", std::nullopt)});
    PanelLinkSettings settings;
    settings.userName = LumConstants::RJ45_PANEL_USER_NAME;
    settings.password = kPassword;
    settings.lanPort = panel.Port();
    // From here on the schedule and PanelStatusQuery::Current() work with this helper, until the
    // fixture removes it.
    PanelHelper::Install(std::move(settings));

    LumUtility::DoPanelOnIfNotDoneToday();
    dispatcher.RunUntilIdle();
    ASSERT_NE(testing::LastOnTime(), std::nullopt);
    // The first 32 characters are the hexadecimal MD5 digest of the protected exchange; the
    // command follows it.
    EXPECT_EQ(panel.Messages().back().substr(32), "00PON");

    ASSERT_NE(PanelStatusQuery::Current(), nullptr);
    // The emulator keeps the state it was switched to, so the answer confirms that the command had
    // its effect.
    EXPECT_EQ(Run(PanelStatusQuery::Current()->CollectPanelStatus()), std::vector<std::string>{"1#0#3"});

    // The on period is the first second of the day, so at practically any time the test runs, the
    // switch-off is already due.
    SettingsHelper::AddSetting(LumConstants::SETTING_PANEL_ON_TIME_KEY, "00:00:00", false);
    SettingsHelper::AddSetting(LumConstants::SETTING_PANEL_OFF_TIME_KEY, "00:00:01", false);
    platform::Task<void> panelOff = LumUtility::HandlePanelOff();
    dispatcher.RunUntilIdle();
    ASSERT_TRUE(panelOff.IsCompleted());
    panelOff.Result();
    EXPECT_EQ(panel.Messages().back().substr(32), "00POF");
    EXPECT_EQ(Run(PanelStatusQuery::Current()->CollectPanelStatus()), std::vector<std::string>{"0#1#3"});
}

TEST_F(PanelLanTest, PanelsThatAcceptAndNeverGreetHoldNoPoolThread) {
    auto options = Options("NTC", true);
    options.fault = Fault::SilentGreeting;
    Emulator panel(options);
    testing::StoreDeviceWithPanels({Panel(3, "127.0.0.1", "RJ45")});
    PanelLinkSettings settings;
    settings.lanPort = panel.Port();
    // Longer than the 5 s the pool job below may take, so the exchanges are still hanging when it
    // is checked.
    settings.timings.greeting = 10s;
    const auto helper = PanelHelper::Install(std::move(settings));

    // One call more than the pool has threads: if a waiting exchange held a thread, none would be
    // left for the job below.
    for (unsigned i = 0; i <= platform::ThreadPool::DefaultThreadCount(); ++i) LumUtility::DoPanelOnIfNotDoneToday();
    std::promise<void> ran;
    platform::ThreadPool::Shared().Submit([&ran] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
    // A stored time would mean that an exchange had ended, and the check of the pool would prove
    // nothing.
    EXPECT_EQ(testing::LastOnTime(), std::nullopt) << "the panels still hang";

    helper->Stop();
    dispatcher.RunUntilIdle();
    EXPECT_EQ(testing::LastOnTime(), std::nullopt) << "the stop ends the exchanges as failed";
    // The stop is lasting: a command sent afterwards fails as well.
    EXPECT_TRUE(PanelHelper::IsFailedResponse(Run(helper->SendCommandToRJPort("127.0.0.1", Command::POWER_ON, "", 0))));
}

TEST_F(PanelLanTest, StatusPassesAskingPanelsThatNeverGreetHoldNoPoolThreadAndEndAtTheStop) {
    auto options = Options("NTC", true);
    options.fault = Fault::SilentGreeting;
    Emulator panel(options);
    testing::StoreDeviceWithPanels({Panel(3, "127.0.0.1", "RJ45")});
    SQLiteHelper::Initialize();
    PanelLinkSettings settings;
    settings.lanPort = panel.Port();
    // Above the 30 s limit checked below, so only the stop can end the passes in time.
    settings.timings.greeting = 40s;
    const auto helper = PanelHelper::Install(std::move(settings));

    const int passes = static_cast<int>(platform::ThreadPool::DefaultThreadCount()) + 1;
    for (int i = 0; i < passes; ++i) ReportingHelper::PanelStatusCollection();
    // The passes run on this thread; beside it, once a pass hangs at the panel, a pool job must still
    // run, and then the stop ends the passes.
    std::promise<bool> probeRan;
    std::thread probe([&] {
        // The stop must not come before a pass really waits at the panel, so the first connection
        // is awaited.
        const bool hanging = testing::PollUntil([&] { return panel.Connections() > 0; }, 10s);
        std::promise<void> ran;
        platform::ThreadPool::Shared().Submit([&ran] { ran.set_value(); });
        probeRan.set_value(hanging && ran.get_future().wait_for(5s) == std::future_status::ready);
        // Called even if the checks above failed; otherwise the passes would sit out their full
        // time-out.
        helper->Stop();
    });
    const auto start = steady_clock::now();
    dispatcher.RunUntilIdle();
    const auto took = steady_clock::now() - start;
    // Joined before the first ASSERT, which may leave the test early: destroying a thread that is
    // still joinable ends the process.
    probe.join();

    EXPECT_TRUE(probeRan.get_future().get()) << "a pool job runs while every pass waits on its panel";
    EXPECT_LT(took, 30s) << "the stop ends the hanging passes";
    const auto stored = PanelStatusManager::GetPanelStatus().panels;
    ASSERT_EQ(stored.size(), 1u);
    // One panel with one status per pass: the passes are stored separately, even though they all
    // report the same.
    ASSERT_EQ(stored[0].panelStatuses.size(), static_cast<std::size_t>(passes));
    for (const auto& status : stored[0].panelStatuses) EXPECT_EQ(status.panelStatus, "DISCONNECTED_HDMI_CONNECTED");
    LogHelper::WaitUntilIdle();
    EXPECT_EQ(sink->DeviceErrors().size(), static_cast<std::size_t>(passes)) << "each pass waited until the stop";
}

}  // namespace
}  // namespace lumora
