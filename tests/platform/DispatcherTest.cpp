/*
 * Checks the dispatcher's queue and the repeating timer built on it, in time that moves only when
 * a test moves it. AdvanceBy runs posted work and then whatever falls due along the way, with the
 * clock standing at each due moment while its callback runs. Callbacks note the elapsed time, so
 * the expected lists show both the order and the exact moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DispatcherTimer.h"
#include "platform/ManualDispatcher.h"

namespace lumora::platform {
namespace {

using namespace std::chrono_literals;

class DispatcherTest : public ::testing::Test {
protected:
    std::chrono::milliseconds Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(dispatcher.GetClock().SteadyNow() - start);
    }

    ManualDispatcher dispatcher;
    // Reads the clock of the dispatcher, so it must stay declared after it.
    SteadyTime start = dispatcher.GetClock().SteadyNow();
    std::vector<std::string> trace;
};

TEST_F(DispatcherTest, PostsRunInOrderAndTimersAtTheirMoments) {
    dispatcher.Post([&] { trace.push_back("post 1"); });
    dispatcher.ScheduleAt(start + 20ms, [&] { trace.push_back("timer 20 at " + std::to_string(Elapsed().count())); });
    // Work posted from inside a timer callback runs within the same AdvanceBy, with no further
    // call needed.
    dispatcher.ScheduleAt(start + 10ms, [&] {
        trace.push_back("timer 10 at " + std::to_string(Elapsed().count()));
        dispatcher.Post([&] { trace.push_back("post from timer 10"); });
    });
    dispatcher.Post([&] { trace.push_back("post 2"); });

    // Stops at 15 ms, between the two timers: the one at 10 has run and the one at 20 still waits,
    // although it was scheduled first.
    dispatcher.AdvanceBy(15ms);
    EXPECT_EQ(trace, (std::vector<std::string>{"post 1", "post 2", "timer 10 at 10", "post from timer 10"}));
    EXPECT_EQ(Elapsed(), 15ms);

    dispatcher.AdvanceBy(15ms);
    EXPECT_EQ(trace.back(), "timer 20 at 20");
}

TEST_F(DispatcherTest, TimerTicksEveryIntervalUntilStopped) {
    DispatcherTimer timer(dispatcher);
    std::vector<std::chrono::milliseconds> ticks;
    timer.Tick = [&] { ticks.push_back(Elapsed()); };
    timer.SetInterval(100ms);
    EXPECT_FALSE(timer.IsEnabled());
    timer.Start();
    EXPECT_TRUE(timer.IsEnabled());

    // The interval fits three times into 350 ms, and the fourth tick at 400 stays pending until
    // Stop removes it.
    dispatcher.AdvanceBy(350ms);
    EXPECT_EQ(ticks, (std::vector<std::chrono::milliseconds>{100ms, 200ms, 300ms}));

    timer.Stop();
    EXPECT_FALSE(timer.IsEnabled());
    dispatcher.AdvanceBy(1s);
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
}

TEST_F(DispatcherTest, StartOnARunningTimerRestartsItsInterval) {
    DispatcherTimer timer(dispatcher);
    std::vector<std::chrono::milliseconds> ticks;
    timer.Tick = [&] { ticks.push_back(Elapsed()); };
    timer.SetInterval(100ms);
    timer.Start();
    dispatcher.AdvanceBy(60ms);
    // The second Start at 60 ms drops the tick due at 100 and sets one for 160. The following one
    // would come at 260, past the end at 210, so a single tick is seen.
    timer.Start();
    dispatcher.AdvanceBy(150ms);
    EXPECT_EQ(ticks, (std::vector<std::chrono::milliseconds>{160ms}));
}

TEST_F(DispatcherTest, TickHandlerMayChangeTheTimer) {
    DispatcherTimer timer(dispatcher);
    std::vector<std::chrono::milliseconds> ticks;
    // The first tick at 100 shortens the interval to 30 ms, which counts from that tick and gives
    // 130 and 160. The third tick stops the timer from within its own handler, so the rest of the
    // second stays silent.
    timer.Tick = [&] {
        ticks.push_back(Elapsed());
        if (ticks.size() == 1) timer.SetInterval(30ms);
        if (ticks.size() == 3) timer.Stop();
    };
    timer.SetInterval(100ms);
    timer.Start();
    dispatcher.AdvanceBy(1s);
    EXPECT_EQ(ticks, (std::vector<std::chrono::milliseconds>{100ms, 130ms, 160ms}));
}

TEST_F(DispatcherTest, IntervalBeyondWhatAQtTimerHoldsFiresOnTime) {
    DispatcherTimer timer(dispatcher);
    std::vector<std::chrono::milliseconds> ticks;
    timer.Tick = [&] {
        ticks.push_back(Elapsed());
        timer.Stop();
    };
    // Thirty days are 2,592,000,000 ms, more than the 2,147,483,647 a signed 32-bit count holds.
    // The timer must neither fire early nor wrap around, hence the check one millisecond before
    // the end.
    const auto thirtyDays = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::days{30});
    timer.SetInterval(thirtyDays);
    timer.Start();
    dispatcher.AdvanceBy(thirtyDays - 1ms);
    EXPECT_TRUE(ticks.empty());
    dispatcher.AdvanceBy(1ms);
    EXPECT_EQ(ticks, (std::vector<std::chrono::milliseconds>{thirtyDays}));
}

TEST_F(DispatcherTest, StalledThreadFiresADueTimerOnceLateAndCountsOnFromThere) {
    DispatcherTimer timer(dispatcher);
    std::vector<std::chrono::milliseconds> ticks;
    timer.Tick = [&] { ticks.push_back(Elapsed()); };
    timer.SetInterval(100ms);
    timer.Start();
    // The clock passes 100, 200 and 300 with no callback run. The overdue timer then fires once at
    // 350, the missed ticks are not made up, and the next is due 100 ms later at 450.
    dispatcher.StallFor(350ms);
    dispatcher.AdvanceBy(100ms);
    EXPECT_EQ(ticks, (std::vector<std::chrono::milliseconds>{350ms, 450ms}));
}

TEST_F(DispatcherTest, DestroyedTimerNeverTicks) {
    int ticks = 0;
    {
        DispatcherTimer timer(dispatcher);
        timer.Tick = [&] { ++ticks; };
        timer.SetInterval(10ms);
        timer.Start();
    }
    // The timer went out of scope while running, so its pending callback must be gone by now, or
    // it would reach a destroyed object.
    dispatcher.AdvanceBy(100ms);
    EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace lumora::platform
