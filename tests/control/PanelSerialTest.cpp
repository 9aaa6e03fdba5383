/*
 * Drives PanelHelper over emulated serial ports and checks the frames that arrive, their baud
 * rates, the status entries and the timing of open retries. Tests set the emulators' replies, run
 * a command or query, and then read the recorded frames. Tasks run in virtual time, so retry
 * delays of a minute pass at once and can be compared to the millisecond. Tests that exchange data
 * first require a working emulator, while those about ports that cannot be opened need none.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

#include "control/PanelHelper.h"
#include "control/PanelTestDevice.h"
#include "control/SerialPanelEmulator.h"
#include "foundation/LogHelper.h"
#include "platform/StopRequest.h"
#include "platform/ThreadPool.h"
#include "support/TempFolder.h"
#include "support/RunTaskToEnd.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using namespace std::chrono;
using Command = PanelCommandActionType;
using testing::Panel;
using testing::SerialPanelEmulator;

class PanelSerialTest : public ::testing::Test {
protected:
    // The read time-out is what a silent port costs.
    PanelHelper Helper(std::vector<std::string> ports, milliseconds readTimeout = 5s) {
        PanelLinkSettings settings;
        // The settings take a function, not a list. It holds its own copy of the names, so it
        // stays valid after this call and keeps the helper to the test's ports.
        settings.serialPorts = [ports] { return ports; };
        settings.timings.serialReadWrite = readTimeout;
        // The expected waits in the tests below are multiples of these 30 ms.
        settings.timings.commandOpenRetryDelay = 30ms;
        settings.timings.queryOpenRetryDelay = 30ms;
        return PanelHelper(std::move(settings));
    }
    // The order matters for status queries, where the last port that opened decides.
    PanelHelper Helper() { return Helper({first.PlayerPort(), second.PlayerPort()}); }
    // A panel that is off until switched on, and not muted.
    static void AnswerLikeAPanel(SerialPanelEmulator& panel) {
        panel.SetReply("PON", "\x02PON\x03");
        panel.SetReply("POF", "\x02POF\x03");
        panel.SetReply("QPW", "\x02QPW:1\x03\r\n");
        panel.SetReply("QAM", "\x02QAM:0\x03");
    }
    // The task to its end, virtual time moving on to each retry.
    template <typename T>
    T Run(platform::Task<T> task) {
        return testing::RunTaskInVirtualTime(dispatcher, std::move(task));
    }
    // Measured on the dispatcher's virtual clock, so an exact comparison is possible whatever the
    // load of the machine.
    platform::Duration Elapsed(platform::SteadyTime since) { return dispatcher.GetClock().SteadyNow() - since; }
    static std::vector<std::string> Commands(SerialPanelEmulator& panel) {
        std::vector<std::string> commands;
        for (const auto& frame : panel.Frames()) commands.push_back(frame.command);
        return commands;
    }

    testing::TestAppContext context;
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    // Declared before the emulators, which create their ports in this folder, so it is also
    // removed after them.
    testing::TempFolder ports;
    SerialPanelEmulator first{ports.Path(), "first"};
    SerialPanelEmulator second{ports.Path(), "second"};
};

TEST_F(PanelSerialTest, ACommandGoesOnceToEachPortAtTheSpeedOfTheLastSerialPanel) {
    LUMORA_REQUIRE_SERIAL_EMULATOR(first);
    LUMORA_REQUIRE_SERIAL_EMULATOR(second);
    AnswerLikeAPanel(first);
    AnswerLikeAPanel(second);
    const struct {
        const char* control;
        unsigned baud;
    } cases[] = {{"", 115200}, {"RS232_WF_HDMI_ONLY", 115200}, {"rs232_zd", 38400}, {"PROJECTOR_VK410", 9600}};
    // The recorded frames add up over the cases. A total that grows by exactly one per case shows
    // that a port gets the command once, not once per panel.
    std::size_t sent = 0;
    for (const auto& c : cases) {
        // The three panels ask for different speeds and the last one wins: with an empty key the
        // command goes out at 115200, although RS232_ZD alone would mean 38400.
        testing::StoreDeviceWithPanels(
            {Panel(1, "", "OTHER"), Panel(2, std::nullopt, "RS232_ZD"), Panel(3, "", c.control)});
        EXPECT_TRUE(testing::RunPanelAction(dispatcher, Helper(), Command::POWER_ON)) << c.control;
        ++sent;
        for (SerialPanelEmulator* panel : {&first, &second}) {
            const auto frames = panel->Frames();
            // Has to stop the test on a mismatch, since back() on an empty list is undefined.
            ASSERT_EQ(frames.size(), sent) << c.control;
            EXPECT_EQ(frames.back().command, "PON");
            EXPECT_EQ(frames.back().baudRate, c.baud) << c.control;
        }
    }
    EXPECT_NE(testing::LastOnTime(), std::nullopt);
}

TEST_F(PanelSerialTest, ASilentPortFailsTheCommandAndOnlyAZdPanelStillStoresTheLastOnTime) {
    LUMORA_REQUIRE_SERIAL_EMULATOR(first);
    testing::StoreDeviceWithPanels({Panel(1, "", "")});
    // No reply is set for this port, so the command is received and the read runs into its
    // time-out.
    auto helper = Helper({first.PlayerPort()}, 300ms);
    const auto replies = Run(helper.SendCommandToRS232SerialPort(Command::POWER_ON, ""));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(PanelHelper::IsFailedResponse(replies[0])) << replies[0];
    EXPECT_FALSE(testing::RunPanelAction(dispatcher, helper, Command::POWER_ON));
    EXPECT_EQ(testing::LastOnTime(), std::nullopt);

    // The action still reports failure, but for RS232_ZD the time is stored regardless of the
    // missing answer.
    testing::StoreDeviceWithPanels({Panel(1, "", "RS232_ZD")});
    EXPECT_FALSE(testing::RunPanelAction(dispatcher, helper, Command::POWER_ON));
    EXPECT_NE(testing::LastOnTime(), std::nullopt);
}

TEST_F(PanelSerialTest, WithoutAUsablePortTheCommandCouldNotBePerformed) {
    // With no port to try, the result is a list with one failure text, not an empty list. The text
    // names the command as it would be sent, AMT:1.
    EXPECT_EQ(Run(Helper({}).SendCommandToRS232SerialPort(Command::AUDIO_MUTE, "")),
              std::vector<std::string>{"In PanelHelper.SendCommandToRS232SerialPort - Exception For action: AMT:1, "
                                       "Command could not be performed."});
}

TEST_F(PanelSerialTest, APortThatCannotBeOpenedCostsItsOpenWindowOnlyOnce) {
    auto helper = Helper({(ports.Path() / "no-such-port").string()});
    const platform::SteadyTime firstStart = dispatcher.GetClock().SteadyNow();
    EXPECT_EQ(Run(helper.SendCommandToRS232SerialPort(Command::POWER_ON, "")).size(), 1u);
    // 70 attempts have 69 pauses between them, so 69 x 30 ms = 2070 ms.
    EXPECT_EQ(Elapsed(firstStart), 69 * 30ms);
    const platform::SteadyTime secondStart = dispatcher.GetClock().SteadyNow();
    EXPECT_EQ(Run(helper.SendCommandToRS232SerialPort(Command::POWER_ON, "")).size(), 1u);
    // The helper remembers that the port would not open, so the second command spends no time on
    // retries. This needs the same helper object for both calls.
    EXPECT_EQ(Elapsed(secondStart), 0ms);
}

TEST_F(PanelSerialTest, AStopOfThePlayerEndsTheOpenRetriesOfAPort) {
    auto helper = Helper({(ports.Path() / "no-such-port").string()});
    // Requested beforehand, so no retry pause is spent, yet the port still gets its one reply.
    platform::RequestStop();
    const platform::SteadyTime start = dispatcher.GetClock().SteadyNow();
    const auto replies = Run(helper.SendCommandToRS232SerialPort(Command::POWER_ON, ""));
    platform::ResetStopRequest();
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_EQ(Elapsed(start), 0ms);
}

TEST_F(PanelSerialTest, CommandsAndQueriesWaitingForAPortToOpenHoldNoPoolThread) {
    testing::StoreDeviceWithPanels({Panel(4, "", "")});
    // Built without Helper() to keep the default delays, which the times below rely on.
    PanelLinkSettings settings;
    settings.serialPorts = [port = (ports.Path() / "no-such-port").string()] { return std::vector{port}; };
    PanelHelper helper(std::move(settings));
    std::vector<platform::Task<bool>> commands;
    // One command more than the pool has threads, so waiting commands that held a thread would
    // block the job below.
    for (unsigned i = 0; i <= platform::ThreadPool::DefaultThreadCount(); ++i)
        commands.push_back(helper.PanelAction(Command::POWER_ON));
    platform::Task<std::vector<std::string>> query = helper.CollectPanelStatus();
    // Brings the tasks to their first wait without moving the virtual clock.
    dispatcher.RunUntilIdle();

    std::promise<void> ran;
    platform::ThreadPool::Shared().Submit([&ran] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);

    // A query tries 3 times 7 s apart, a command 70 times 1 s apart.
    dispatcher.AdvanceBy(14s - 1ms);
    // Three attempts have two pauses, 2 x 7 s = 14 s, so 1 ms earlier the query must still be
    // waiting.
    EXPECT_FALSE(query.IsCompleted());
    dispatcher.AdvanceBy(1ms);
    ASSERT_TRUE(query.IsCompleted());
    EXPECT_EQ(query.Result(), std::vector<std::string>{"2#1#4"});
    // A command has 69 pauses of 1 s. 14 s have passed already, so 55 s remain, and again the last
    // millisecond is checked separately.
    dispatcher.AdvanceBy(55s - 1ms);
    EXPECT_FALSE(commands.front().IsCompleted());
    dispatcher.AdvanceBy(1ms);
    for (const platform::Task<bool>& command : commands) {
        ASSERT_TRUE(command.IsCompleted());
        EXPECT_FALSE(command.Result());
    }
}

TEST_F(PanelSerialTest, OneSerialEntryForAllSerialPanelsAndTheLastPortThatOpenedDecides) {
    LUMORA_REQUIRE_SERIAL_EMULATOR(first);
    LUMORA_REQUIRE_SERIAL_EMULATOR(second);
    AnswerLikeAPanel(first);
    second.SetReply("QPW", "\x02QPW:0\x03");
    const std::vector panels{Panel(7, "", ""), Panel(9, std::nullopt, "")};
    // Both ports open, and the second, asked last, says 0, which overrides the 1 of the first. The
    // shared entry carries the id of the last serial panel, 9.
    EXPECT_EQ(Run(Helper().CollectPanelStatus(panels)), std::vector<std::string>{"0#1#9"});
    EXPECT_EQ(Commands(first), (std::vector<std::string>{"QPW", "QAM"}));
    // This panel is off, so no mute query follows; the first one is on and gets both.
    EXPECT_EQ(Commands(second), std::vector<std::string>{"QPW"});
    EXPECT_EQ(Run(Helper({first.PlayerPort()}).CollectPanelStatus(panels)), std::vector<std::string>{"1#0#9"});
    EXPECT_EQ(first.Frames().back().baudRate, 115200u);
}

TEST_F(PanelSerialTest, StatusAnswersOfEachFormGiveTheirPowerAndMute) {
    LUMORA_REQUIRE_SERIAL_EMULATOR(first);
    // The mute value is 0 only for a clear QAM:0, so x and silence give 1; a projector gives 1
    // even when its reply is QAM:0. The power follows SerialPowerText, where HX_ORBIT ends up as 0
    // and garbage or silence as 2. One literal is split after \x02 because a hex escape takes in
    // the hex digits that follow, and \x021 would be a single character.
    const struct {
        const char* control;
        std::optional<std::string> power;
        std::optional<std::string> mute;
        const char* entry;
        unsigned baud;
    } cases[] = {
        {"PROJECTOR_VK410", "\x02QPW: 001 lamp\x03", "\x02QAM:0\x03", "1#1#4", 9600},
        {"PROJECTOR_VK410", "QPW:abc", std::nullopt, "0#1#4", 9600},
        {"PROJECTOR_VK410", "QPW:101", std::nullopt, "2#1#4", 9600},
        {"RS232_ZD",
         "\x02"
         "1\x03",
         "\x02QAM:1\x03", "1#1#4", 9600},
        {"", "\x02QPW:1\x03", "\x02QAM:x\x03", "1#1#4", 115200},
        {"", "\x02QPW:1\x03", std::nullopt, "1#1#4", 115200},
        {"OTHER", "HX_ORBIT\r\n", std::nullopt, "0#1#4", 9600},
        {"OTHER", "\x02garbage\x03", std::nullopt, "2#1#4", 9600},
        {"OTHER", std::nullopt, std::nullopt, "2#1#4", 9600},
    };
    auto helper = Helper({first.PlayerPort()}, 2s);
    for (const auto& c : cases) {
        // The replies are replaced in every case, and an absent one makes the port silent for that
        // query, so nothing carries over from the row before.
        first.SetReply("QPW", c.power);
        first.SetReply("QAM", c.mute);
        EXPECT_EQ(Run(helper.CollectPanelStatus(std::vector{Panel(4, "", c.control)})),
                  std::vector<std::string>{c.entry})
            << c.control << " " << c.power.value_or("(silent)");
        // Queries use their own speed: RS232_ZD is asked at 9600, although its commands go out at
        // 38400.
        EXPECT_EQ(first.Frames().back().baudRate, c.baud) << c.control;
    }
}

}  // namespace
}  // namespace lumora
