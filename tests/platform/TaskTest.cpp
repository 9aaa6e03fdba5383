/*
 * Checks the coroutine task: it starts at once in the caller, returns at its first wait and is
 * resumed by the dispatcher. RunOnPool moves a job to a pool thread and brings its result or
 * exception back to the dispatcher's thread. The tests drive this with AdvanceBy for delays and
 * RunUntilIdle for pool work. A task that nobody holds still runs to its end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ManualDispatcher.h"
#include "platform/Task.h"
#include "platform/UnhandledError.h"

namespace lumora::platform {
namespace {

using namespace std::chrono_literals;

class TaskTest : public ::testing::Test {
protected:
    ManualDispatcher dispatcher;
    // Delay is given no dispatcher, so it depends on this one being set as current.
    ScopedCurrentDispatcher current{dispatcher};
    ThreadPool pool{2};
    std::vector<std::string> trace;
};

TEST_F(TaskTest, StartsAtOnceReturnsAtItsFirstWaitAndResumesAfterTheDelay) {
    auto waiting = [&]() -> Task<int> {
        trace.push_back("started");
        co_await Delay(500ms);
        trace.push_back("resumed");
        co_return 7;
    };
    Task<int> task = waiting();
    // Lands between the two entries of the task, which shows that the call came back at the wait
    // and not at the end.
    trace.push_back("caller goes on");
    EXPECT_FALSE(task.IsCompleted());

    // One millisecond short of the delay, so an early resume would be noticed.
    dispatcher.AdvanceBy(499ms);
    EXPECT_FALSE(task.IsCompleted());
    dispatcher.AdvanceBy(1ms);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 7);
    EXPECT_EQ(trace, (std::vector<std::string>{"started", "caller goes on", "resumed"}));
}

TEST_F(TaskTest, PoolJobRunsOffTheUiThreadAndResumesOnIt) {
    const auto uiThread = std::this_thread::get_id();
    std::thread::id jobThread;
    std::thread::id resumedThread;
    auto work = [&]() -> Task<std::string> {
        auto read = [&] {
            jobThread = std::this_thread::get_id();
            std::this_thread::sleep_for(20ms);
            return std::string("read");
        };
        // Everything after this wait runs on the dispatcher's thread again, whichever thread did
        // the job.
        std::string result = co_await RunOnPool(read, pool, dispatcher);
        resumedThread = std::this_thread::get_id();
        co_return result;
    };
    Task<std::string> task = work();
    // Holds even if the job were already done, as the task can resume only when the dispatcher
    // runs.
    EXPECT_FALSE(task.IsCompleted());
    // Must also wait for the job that is still sleeping on the pool, since an empty queue alone
    // does not mean idle.
    dispatcher.RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "read");
    EXPECT_NE(jobThread, uiThread);
    EXPECT_EQ(resumedThread, uiThread);
}

TEST_F(TaskTest, FailureOfAPoolJobReachesTheAwaitingTask) {
    auto outer = [&]() -> Task<std::string> {
        auto inner = [&]() -> Task<void> {
            auto fail = [] { throw std::runtime_error("disk gone"); };
            // The exception is thrown on a pool thread, rethrown here, leaves the inner task and
            // is thrown once more at the await in the outer one, where it is caught.
            co_await RunOnPool(fail, pool, dispatcher);
        };
        try {
            co_await inner();
        } catch (const std::runtime_error& error) {
            co_return std::string(error.what());
        }
        co_return std::string("no failure");
    };
    Task<std::string> task = outer();
    dispatcher.RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), "disk gone");
}

TEST_F(TaskTest, PoolJobCapturesAreDestroyedOnce) {
    auto owner = std::make_shared<int>(1);
    auto work = [&]() -> Task<long> {
        // While the job runs there are two owners: the test's pointer and the capture in this
        // lambda. A further copy held by RunOnPool would make it three.
        auto job = [owner] { return owner.use_count(); };
        co_return co_await RunOnPool(job, pool, dispatcher);
    };
    Task<long> task = work();
    dispatcher.RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 2);
    // The finished task has let go of its capture exactly once. A leaked capture would leave the
    // count above one, and a second destruction would take it below.
    EXPECT_EQ(owner.use_count(), 1);
}

TEST_F(TaskTest, DroppedTaskRunsToItsEndAndItsFailureReachesTheUnhandledHandler) {
    std::vector<std::string> unhandled;
    // The handler is shared by the process and refers to a local list, so it is taken off again
    // before the test ends.
    SetUnhandledErrorHandler([&](std::exception_ptr error, const std::string&) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            unhandled.push_back(failure.what());
        }
    });
    auto failing = [&]() -> Task<void> {
        // The wait makes sure the task object is already gone when the failure comes, so there is
        // no one left to receive it but the handler.
        co_await Delay(10ms);
        trace.push_back("ran on");
        throw std::runtime_error("late failure");
    };
    { [[maybe_unused]] auto dropped = failing(); }
    dispatcher.AdvanceBy(10ms);
    SetUnhandledErrorHandler(nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"ran on"}));
    EXPECT_EQ(unhandled, (std::vector<std::string>{"late failure"}));
}

TEST_F(TaskTest, AwaitedTasksInterleaveWithTimers) {
    auto step = [&](std::string name, std::chrono::milliseconds delay) -> Task<void> {
        co_await Delay(delay);
        trace.push_back(name);
    };
    auto sequence = [&]() -> Task<void> {
        // The second delay begins only when the first step has ended, so b comes at 60 ms and c,
        // at 45, falls between the two.
        co_await step("a", 30ms);
        co_await step("b", 30ms);
    };
    Task<void> first = sequence();
    Task<void> second = step("c", 45ms);
    dispatcher.AdvanceBy(100ms);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_TRUE(second.IsCompleted());
}

}  // namespace
}  // namespace lumora::platform
