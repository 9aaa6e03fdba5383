/*
 * Starts the companion process and follows it to its end. Launch spawns it and hands the pid to a
 * detached thread, which waits for the exit, runs the callback, lowers the count of running
 * companions and logs a failure. WaitUntilNoneRuns sleeps on that count, which a mutex guards and
 * a condition variable announces.
 */
#include "platform/CompanionLauncher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/AppPaths.h"
#include "platform/DiagnosticLog.h"

extern char** environ;

namespace lumora::platform {

namespace {

std::mutex runningMutex;
std::condition_variable runningChanged;
int running = 0;

void CountExit() {
    {
        const std::lock_guard lock(runningMutex);
        --running;
    }
    runningChanged.notify_all();
}

// Collects the companion's exit so it leaves no zombie, and reports a failed action.
void AwaitExit(pid_t pid, std::string groupId, std::function<void()> onExit) {
    {
        // Counted before the thread starts, so WaitUntilNoneRuns called straight after Launch
        // already sees this companion.
        const std::lock_guard lock(runningMutex);
        ++running;
    }
    std::thread([pid, groupId = std::move(groupId), onExit = std::move(onExit)] {
        int status = 0;
        // A signal can interrupt the wait without the companion having ended, so the wait is
        // repeated.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The callback runs before the count drops, so WaitUntilNoneRuns also waits for callbacks
        // to finish. It must not throw: an exception leaving this thread would end the process.
        if (onExit) onExit();
        CountExit();
        if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 ||
                                  WEXITSTATUS(status) == CompanionLauncher::kActionNotAvailableExitCode))
            return;
        const std::string how = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                  : "signal " + std::to_string(WTERMSIG(status));
        WriteDiagnostic("companion action " + groupId + " failed (" + how + ")");
    }).detach();
}

}  // namespace

std::filesystem::path CompanionLauncher::CompanionPath() {
    if (const char* path = std::getenv("LUMORA_COMPANION"); path != nullptr && *path != '\0') return path;
    return AppPaths::ExecutableFolder() / "lumora-companion";
}

bool CompanionLauncher::IsAvailable() { return ::access(CompanionPath().c_str(), X_OK) == 0; }

bool CompanionLauncher::Launch(const std::string& groupId, std::function<void()> onExit) {
    const std::string program = CompanionPath().string();
    // The argument list borrows the text of both strings, which outlive the spawn call, and must
    // end with a null pointer.
    std::vector<char*> arguments{const_cast<char*>(program.c_str()), const_cast<char*>(groupId.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so errno is not consulted.
    const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments.data(), environ);
    if (error != 0) {
        WriteDiagnostic("cannot start the companion " + program + " for " + groupId + ": " + std::strerror(error));
        return false;
    }
    AwaitExit(pid, groupId, std::move(onExit));
    return true;
}

Task<bool> CompanionLauncher::LaunchAsync(std::string groupId, std::function<void()> onExit) {
    // The captured references stay valid while the pool works, because the parameters live in the
    // coroutine's frame until it returns.
    auto launch = [&groupId, &onExit] { return Launch(groupId, std::move(onExit)); };
    co_return co_await RunOnPool(launch);
}

bool CompanionLauncher::WaitUntilNoneRuns(std::chrono::milliseconds limit) {
    std::unique_lock lock(runningMutex);
    // The condition is tested before sleeping, so this returns true at once when nothing runs.
    return runningChanged.wait_for(lock, limit, [] { return running == 0; });
}

}  // namespace lumora::platform
