#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/ManualDispatcher.h"
#include "platform/Task.h"

namespace lumora::testing {

// Runs the dispatcher until the task has ended; its result (its failure rethrown).
template <typename T>
T RunTaskToEnd(platform::ManualDispatcher& dispatcher, platform::Task<T> task) {
    dispatcher.RunUntilIdle();
    if (!task.IsCompleted()) {
        ADD_FAILURE() << "the task did not end";
        throw std::runtime_error("the task did not end");
    }
    if constexpr (std::is_void_v<T>) {
        task.Result();
    } else {
        return task.Result();
    }
}

// Runs the dispatcher, moving virtual time from one due timer to the next, until the task has ended;
// its result.
template <typename T>
T RunTaskInVirtualTime(platform::ManualDispatcher& dispatcher, platform::Task<T> task) {
    dispatcher.RunUntilIdle();
    while (!task.IsCompleted()) {
        const std::optional<platform::SteadyTime> due = dispatcher.NextTimerDue();
        if (!due) break;
        dispatcher.AdvanceTo(*due);
    }
    return RunTaskToEnd(dispatcher, std::move(task));
}

}  // namespace lumora::testing
