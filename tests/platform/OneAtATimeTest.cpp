/*
 * Checks that coroutines sharing a section pass through it one at a time, first come first served.
 * Each task enters, waits inside on a dispatcher delay and leaves, so others get the chance to run
 * while the section is held.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ManualDispatcher.h"
#include "platform/OneAtATime.h"
#include "platform/Task.h"

namespace lumora::platform {
namespace {

using namespace std::chrono_literals;

TEST(OneAtATimeTest, TasksRunTheSectionInTheOrderTheyCameAndNoneSlipsInBetween) {
    ManualDispatcher dispatcher;
    ScopedCurrentDispatcher current{dispatcher};
    OneAtATime section;
    std::vector<std::string> trace;
    // The coroutines reach section and trace through this lambda object, so it must outlive them;
    // the name is a parameter and is kept by each coroutine itself.
    auto inTurn = [&](std::string name, Duration work) -> Task<void> {
        co_await section.Enter();
        trace.push_back(name + " in");
        co_await Delay(work);
        trace.push_back(name + " out");
        section.Leave();
    };
    Task<void> first = inTurn("first", 300ms);
    Task<void> second = inTurn("second", 100ms);
    Task<void> third = inTurn("third", 0ms);
    dispatcher.AdvanceBy(300ms);
    // Arrives while second holds the section and third waits.
    Task<void> fourth = inTurn("fourth", 0ms);
    // Second leaves at 400 ms, then third and fourth follow in order of arrival, although neither
    // has any work to wait for.
    dispatcher.AdvanceBy(1s);

    EXPECT_TRUE(first.IsCompleted() && second.IsCompleted() && third.IsCompleted() && fourth.IsCompleted());
    EXPECT_EQ(trace, (std::vector<std::string>{"first in", "first out", "second in", "second out", "third in",
                                               "third out", "fourth in", "fourth out"}));
}

}  // namespace
}  // namespace lumora::platform
