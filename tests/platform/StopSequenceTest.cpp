/*
 * Checks the parts of an orderly shutdown: the sequence that runs named steps by stage, the thread
 * pool that drains or gives up, and the dispatcher that goes silent once closed. Each has to
 * refuse or drop later work, so that nothing runs against parts already stopped. The pool tests
 * hold their jobs back with a promise, which fixes what is still unfinished when Stop is called.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DispatcherTimer.h"
#include "platform/ManualDispatcher.h"
#include "platform/StopSequence.h"
#include "platform/ThreadPool.h"

namespace lumora::platform {
namespace {

using namespace std::chrono_literals;
using Stage = StopSequence::Stage;

TEST(StopSequenceTest, StagesRunInOrderAndStepsInTheOrderAddedEvenPastAFailingStep) {
    StopSequence sequence;
    std::vector<std::string> ran;
    // The steps are added with the last stage first, so the expected order can only come from the
    // stages. Within a stage the order of adding counts, which puts pool before consumer.
    sequence.Add(Stage::Records, "queue", [&] { ran.push_back("queue"); });
    sequence.Add(Stage::Workers, "pool", [&] { ran.push_back("pool"); });
    sequence.Add(Stage::Timers, "dispatcher", [&] { ran.push_back("dispatcher"); });
    sequence.Add(Stage::Timers, "reporting", [&] {
        ran.push_back("reporting");
        // The exception must stay inside Run, and the channel step and all later ones still have
        // to follow.
        throw std::runtime_error("broken");
    });
    sequence.Add(Stage::Intake, "channel", [&] { ran.push_back("channel"); });
    sequence.Add(Stage::Workers, "consumer", [&] { ran.push_back("consumer"); });

    sequence.Run();
    // A second run does nothing; otherwise each name would appear twice.
    sequence.Run();

    EXPECT_TRUE(sequence.HasRun());
    EXPECT_EQ(ran, (std::vector<std::string>{"dispatcher", "reporting", "channel", "pool", "consumer", "queue"}));
}

TEST(StopSequenceTest, AStoppedPoolFinishesWhatItWasGivenRefusesNewJobsAndJoins) {
    ThreadPool pool(2);
    std::atomic<int> done{0};
    std::promise<void> release;
    // A shared future lets all six jobs wait for the one release.
    std::shared_future<void> released = release.get_future().share();
    for (int job = 0; job < 6; ++job)
        pool.Submit([&, released] {
            released.wait();
            ++done;
        });

    // Stop blocks until the jobs are done, so it runs on a thread of its own while this one still
    // has to release them.
    std::future<bool> stopped = std::async(std::launch::async, [&] { return pool.Stop(10s); });
    // Still waiting after 50 ms is the wanted result: with two threads, at least four of the six
    // jobs have not even begun.
    ASSERT_EQ(stopped.wait_for(50ms), std::future_status::timeout);
    release.set_value();

    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(done, 6);
    // The refusal is told by the return value, and the refused job must not run.
    EXPECT_FALSE(pool.Submit([&] { ++done; }));
    EXPECT_EQ(done, 6);
}

TEST(StopSequenceTest, APoolWhoseJobOutlastsTheGraceDropsTheQueuedJobs) {
    // Left to the process, as the thread it could not join still runs.
    auto* pool = new ThreadPool(1);
    // Static, and the future below is captured by value, because the pool's thread may outlive
    // this function and must not touch its locals.
    static std::atomic<int> done{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    pool->Submit([released] { released.wait(); });
    pool->Submit([] { ++done; });

    // The only thread is held by the first job, so the grace of 100 ms runs out and Stop gives
    // false. The second job is dropped from the queue, and the release afterwards does not bring
    // it back.
    EXPECT_FALSE(pool->Stop(100ms));
    release.set_value();
    EXPECT_EQ(done, 0);
}

TEST(StopSequenceTest, AClosedDispatcherFiresNoTimerAndRunsNoLaterWork) {
    ManualDispatcher dispatcher;
    int ticks = 0;
    int posted = 0;
    DispatcherTimer timer(dispatcher);
    timer.SetInterval(1s);
    timer.Tick = [&] { ++ticks; };
    timer.Start();
    dispatcher.AdvanceBy(2s);
    ASSERT_EQ(ticks, 2);

    // Posted before Close but not yet run, so it is dropped just like the work that comes after.
    dispatcher.Post([&] { ++posted; });
    dispatcher.Close();
    dispatcher.Post([&] { ++posted; });
    dispatcher.ScheduleAt(dispatcher.GetClock().SteadyNow() + 1s, [&] { ++posted; });
    // An open dispatcher would tick ten more times here and run the three added callbacks.
    dispatcher.AdvanceBy(10s);

    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
}

}  // namespace
}  // namespace lumora::platform
