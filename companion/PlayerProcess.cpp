/*
 * Watches, ends and starts the player's process through signals, posix_spawn and the process's
 * folder under /proc. A restart first proves that the pid belongs to the expected program, then
 * sends SIGTERM, polls for the end, falls back to SIGKILL, and starts the next program once the
 * old one is gone. No state is kept between calls: what is known of a process is read anew from
 * /proc.
 */
#include "companion/PlayerProcess.h"

#include <signal.h>
#include <spawn.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "companion/CompanionLog.h"
#include "platform/AppPaths.h"

extern char** environ;

namespace lumora::companion {

namespace fs = std::filesystem;

namespace {

constexpr auto kExitPoll = std::chrono::milliseconds{50};
constexpr auto kKillPatience = std::chrono::seconds{5};

fs::path ProcessFolder(pid_t process) { return fs::path("/proc") / std::to_string(process); }

// The end is tested before the deadline, so a patience of zero still gets one look, and a process
// that ends during the last sleep counts as ended.
bool AwaitEnd(pid_t process, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!HasEnded(process)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kExitPoll);
    }
    return true;
}

}  // namespace

bool HasEnded(pid_t process) {
    std::ifstream stat(ProcessFolder(process) / "stat");
    if (!stat) return true;
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // "pid (name) S ...": the state follows the last parenthesis.
    const std::size_t nameEnd = text.rfind(')');
    // In "42 (lumora) Z 1" the last parenthesis is at index 10 and the state at 12. Z is a zombie:
    // a child started here stays one after its end, because nothing here waits for it. Text too
    // short to hold a state counts as ended.
    return nameEnd == std::string::npos || nameEnd + 2 >= text.size() || text[nameEnd + 2] == 'Z';
}

bool Kill(pid_t process) {
    ::kill(process, SIGKILL);
    return AwaitEnd(process, kKillPatience);
}

std::optional<pid_t> StartPlayer(const fs::path& program) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const std::string path = program.string();
    std::vector<char*> arguments{const_cast<char*>(path.c_str()), nullptr};
    pid_t started = 0;
    // posix_spawn returns the error number instead of setting errno, and it searches no PATH. The
    // argument array points into path, which must outlive this call.
    const int error = ::posix_spawn(&started, path.c_str(), nullptr, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        CompanionLog("cannot start the player " + path + ": " + std::strerror(error));
        return std::nullopt;
    }
    return started;
}

fs::path PlayerExecutable() {
    const fs::path tree = platform::AppPaths::ExecutableFolder().parent_path();
    const fs::path current = tree.parent_path() / "current";
    std::error_code error;
    // The path through the link is returned unresolved, so whoever stores it follows the link when
    // it is switched later.
    if (fs::is_symlink(current, error) && fs::equivalent(current, tree, error) &&
        fs::is_regular_file(current / "bin" / "lumora", error))
        return current / "bin" / "lumora";
    return platform::AppPaths::ExecutableFolder() / "lumora";
}

bool RunsProgram(pid_t process, const fs::path& program) {
    std::error_code error;
    const fs::path executable = fs::read_symlink(ProcessFolder(process) / "exe", error);
    // Compares the files themselves, not their names, so a program path that runs through a
    // symbolic link still matches.
    return !error && fs::equivalent(executable, program, error);
}

std::optional<pid_t> RestartPlayer(pid_t player, const fs::path& program, const fs::path& startProgram,
                                   std::chrono::milliseconds patience) {
    // A pid of 0 or below would make kill signal a whole group of processes, and 1 is init.
    if (player <= 1 || !RunsProgram(player, program)) {
        CompanionLog("process " + std::to_string(player) + " is not the player " +
                     program.string() + "; nothing is restarted");
        return std::nullopt;
    }
    ::kill(player, SIGTERM);
    if (!AwaitEnd(player, patience)) {
        CompanionLog("the player did not stop within the patience; it is killed");
        if (!Kill(player)) {
            CompanionLog("the player could not be ended; nothing is started");
            return std::nullopt;
        }
    }
    return StartPlayer(startProgram);
}

}  // namespace lumora::companion
