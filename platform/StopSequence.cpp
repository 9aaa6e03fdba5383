/*
 * Collects stop steps in any order, then sorts and runs them a single time on the caller's thread.
 */
#include "platform/StopSequence.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

void StopSequence::Add(Stage stage, std::string name, std::function<void()> step) {
    steps_.push_back({stage, std::move(name), std::move(step)});
}

void StopSequence::Run() {
    // The flag is set before the first step, so a step that calls Run itself returns here at once.
    if (std::exchange(hasRun_, true)) return;
    // Stages compare by their order in the enum: a Timers step added last still runs first.
    std::ranges::stable_sort(steps_, {}, &Step::stage);
    for (const Step& step : steps_) {
        try {
            step.run();
        } catch (const std::exception& failure) {
            WriteDiagnostic("stop step " + step.name + " failed: " + failure.what());
        } catch (...) {
            WriteDiagnostic("stop step " + step.name + " failed");
        }
    }
}

}  // namespace lumora::platform
