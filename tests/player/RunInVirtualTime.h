#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "platform/ManualDispatcher.h"
#include "platform/Task.h"

namespace lumora::testing {

// Runs the task to its end on the manual dispatcher, 100 ms of virtual time a step, for at most
// ten seconds of it.
inline void RunInVirtualTime(platform::ManualDispatcher& dispatcher, platform::Task<void>& task) {
    for (int step = 0; step < 100 && !task.IsCompleted(); ++step) {
        dispatcher.RunUntilIdle();
        dispatcher.AdvanceBy(std::chrono::milliseconds{100});
    }
    dispatcher.RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
}

}  // namespace lumora::testing
