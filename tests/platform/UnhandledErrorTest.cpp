/*
 * Checks that exceptions escaping from ticks, posted work and scheduled work reach one handler and
 * do not stop the dispatcher. The fixture installs a handler that turns each failure into a line
 * with the place it escaped from and its message. The tests then advance time past the failure, to
 * see that later work still runs.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DispatcherTimer.h"
#include "platform/ManualDispatcher.h"
#include "platform/UnhandledError.h"

namespace lumora::platform {
namespace {

using namespace std::chrono_literals;

// Failures that escape UI work, with the place they escaped from.
class UnhandledErrorTest : public ::testing::Test {
protected:
    UnhandledErrorTest() {
        // The handler receives only an exception pointer, so it has to rethrow to get at the
        // message.
        SetUnhandledErrorHandler([this](std::exception_ptr error, const std::string& caller) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                reported.push_back(caller + ": " + failure.what());
            }
        });
    }
    // The handler refers to this fixture and must be removed before the fixture is gone.
    ~UnhandledErrorTest() override { SetUnhandledErrorHandler(nullptr); }

    ManualDispatcher dispatcher;
    ScopedCurrentDispatcher current{dispatcher};
    std::vector<std::string> reported;
};

TEST_F(UnhandledErrorTest, ATickThatThrowsIsReportedAndTheTimerKeepsTicking) {
    DispatcherTimer timer(dispatcher);
    timer.SetInterval(1s);
    int ticks = 0;
    timer.Tick = [&] {
        // Only the first tick throws. The ticks at 2 and 3 seconds must still come, so the timer
        // has to be set again even when its handler fails.
        if (++ticks == 1) throw std::runtime_error("broken tick");
    };
    timer.Start();

    dispatcher.AdvanceBy(3s);

    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(reported, std::vector<std::string>{"DispatcherTimer.Tick: broken tick"});
}

TEST_F(UnhandledErrorTest, PostedWorkThatThrowsIsReportedAndTheNextWorkStillRuns) {
    bool ranAfter = false;
    // Fails ahead of the next posted work in the same queue, which must run all the same.
    dispatcher.Post([] { throw std::runtime_error("broken work"); });
    dispatcher.Post([&] { ranAfter = true; });
    dispatcher.ScheduleAt(dispatcher.GetClock().SteadyNow() + 1s, [] { throw std::logic_error("broken due work"); });

    dispatcher.AdvanceBy(2s);

    EXPECT_TRUE(ranAfter);
    // The posted failure comes first and the scheduled one a second later, each named after the
    // call that took the work.
    EXPECT_EQ(reported, (std::vector<std::string>{"Dispatcher.Post: broken work",
                                                  "Dispatcher.ScheduleAt: broken due work"}));
}

}  // namespace
}  // namespace lumora::platform
