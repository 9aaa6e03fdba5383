#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Task.h"

namespace lumora::platform {

// Starts the companion process `lumora-companion GROUP_ID`. Only the start is waited for; the
// companion reads its parameters from the shared settings store and leaves its results there
// or in files.
class CompanionLauncher {
public:
    // The companion's exit code for an action it does not carry out in this build; it says so itself,
    // so the launcher does not report it as a failure.
    static constexpr int kActionNotAvailableExitCode = 3;

    // LUMORA_COMPANION, else lumora-companion beside the running executable.
    static std::filesystem::path CompanionPath();
    // Whether the companion is installed and can be started.
    static bool IsAvailable();
    // Blocking: starts the process. False, with a diagnostic line, when it could not be started.
    // onExit, when given, runs on a thread of its own once the companion has ended.
    static bool Launch(const std::string& groupId, std::function<void()> onExit = {});
    // Starts the process from the pool and resumes on the dispatcher.
    static Task<bool> LaunchAsync(std::string groupId, std::function<void()> onExit = {});
    // Blocking: waits until every companion started here has exited, at most `limit`; false when some still run.
    static bool WaitUntilNoneRuns(std::chrono::milliseconds limit);
};

}  // namespace lumora::platform
