/*
 * Checks how a watch tells a jump of the wall clock or time zone from time that merely passed, and
 * how timers run a shared check ahead of their ticks. Both tests move a virtual clock by hand, so
 * nothing waits in real time. The first asks the watch directly after each move; in the second the
 * timers' check asks it and re-arms a timer when a step is found.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DispatcherTimer.h"
#include "platform/ManualDispatcher.h"
#include "platform/WallClockWatch.h"

namespace lumora::platform {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class WallClockWatchTest : public ::testing::Test {
protected:
    ManualDispatcher dispatcher;
    ManualClock& clock = dispatcher.VirtualClock();
    WallClockWatch watch{clock};
};

TEST_F(WallClockWatchTest, StepsBeyondTheToleranceAndZoneChangesAreNoticedOnceLatenessAndSlewingAreNot) {
    struct Case {
        const char* name;
        std::function<void(ManualClock&)> move;
        std::optional<ClockStep> step;
    };
    // The cases share one clock and one watch, so each starts where the one before it ended.
    // Slewing sets the wall clock 500 ms ahead while 1 s passes, a difference that has to stay
    // within the tolerance.
    const std::vector<Case> cases{
        {"a late look", [](ManualClock& c) { c.Advance(10min); }, std::nullopt},
        {"slewing", [](ManualClock& c) { c.SetUtcNow(c.UtcNow() + 500ms); c.Advance(1s); }, std::nullopt},
        {"one hour back", [](ManualClock& c) { c.SetUtcNow(c.UtcNow() - 1h); }, ClockStep{-milliseconds{1h}, 0s}},
        {"one hour forward while time runs", [](ManualClock& c) { c.Advance(3s); c.SetUtcNow(c.UtcNow() + 1h); },
         ClockStep{milliseconds{1h}, 0s}},
        {"two minutes back", [](ManualClock& c) { c.SetUtcNow(c.UtcNow() - 2min); }, ClockStep{-milliseconds{2min}, 0s}},
        {"another zone", [](ManualClock& c) { c.SetUtcOffset(c.UtcOffsetAt(c.UtcNow()) + 2h); }, ClockStep{0ms, 2h}},
        {"a real-time clock set years late", [](ManualClock& c) { c.SetUtcNow(c.UtcNow() + days{5 * 365}); },
         ClockStep{milliseconds{days{5 * 365}}, 0s}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.move(clock);
        const std::optional<ClockStep> step = watch.Look();
        ASSERT_EQ(step.has_value(), test.step.has_value());
        if (step) {
            EXPECT_EQ(step->wall, test.step->wall);
            EXPECT_EQ(step->zone, test.step->zone);
        }
        EXPECT_FALSE(watch.Look()) << "a step is told once";
    }
}

TEST_F(WallClockWatchTest, TheTickCheckRunsBeforeEveryTickAndDropsTheTickOfATimerItRearmed) {
    // Has to precede the timers, which are handed no dispatcher of their own.
    ScopedCurrentDispatcher current(dispatcher);
    std::vector<std::string> trace;
    DispatcherTimer rearmed, other;
    rearmed.SetInterval(10s);
    other.SetInterval(10s);
    rearmed.Tick = [&] { trace.push_back("rearmed ticks"); };
    other.Tick = [&] { trace.push_back("other ticks"); };
    auto check = std::make_shared<const std::function<void()>>([&] {
        trace.push_back("check");
        if (!watch.Look()) return;
        rearmed.SetInterval(5s);
        rearmed.Start();
    });
    DispatcherTimer::SetTickCheck(check);
    rearmed.Start();
    other.Start();

    clock.SetUtcNow(clock.UtcNow() - 1h);
    dispatcher.AdvanceBy(10s);
    // Both timers are due at 10 s. The first check finds the step of one hour and restarts the
    // timer about to tick, so that tick is dropped; the second finds nothing and lets the other
    // tick.
    EXPECT_EQ(trace, (std::vector<std::string>{"check", "check", "other ticks"}));

    trace.clear();
    dispatcher.AdvanceBy(5s);
    EXPECT_EQ(trace, (std::vector<std::string>{"check", "rearmed ticks"}));

    // This is the only owning reference, so the timers stop calling the check without being told.
    // At 20 s both are due again: one runs every 10 s, the other every 5 s since the step.
    check.reset();
    trace.clear();
    dispatcher.AdvanceBy(5s);
    EXPECT_EQ(trace, (std::vector<std::string>{"other ticks", "rearmed ticks"})) << "a released check runs no more";
}

}  // namespace
}  // namespace lumora::platform
