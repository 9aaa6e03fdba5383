/*
 * Starts the player with posix_spawn in a prepared environment and owns the child until it is
 * reaped. A positive pid_ means a child that has not been waited for; Kill, Terminate and
 * HasExited set it to -1 once they have reaped it, so no later call can signal a process id the
 * system has given to someone else. None of this is locked, so an object belongs to one thread at
 * a time.
 */
#include "PlayerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lumora::testing {

namespace fs = std::filesystem;

namespace {

// The test's environment with the player's own variables replaced; the extra ones win over the defaults.
// An empty LUMORA_COMPANION has the player use the companion beside it.
std::vector<std::string> PlayerEnvironment(const fs::path& home, PlayerProcess::Companion companion,
                                           const std::vector<std::string>& extra) {
    // The caller's entries go in first and a default is added when its name is not yet taken.
    std::vector<std::string> own = extra;
    const auto add = [&own](const std::string& variable) {
        // The name keeps its "=", so that "LUMORA_HOME=" does not match a longer name such as
        // "LUMORA_HOME_X=".
        const std::string name = variable.substr(0, variable.find('=') + 1);
        if (std::ranges::none_of(own, [&name](const std::string& setting) { return setting.starts_with(name); }))
            own.push_back(variable);
    };
    add("QT_QPA_PLATFORM=offscreen");
    add("LUMORA_HOME=" + home.string());
    add("XDG_RUNTIME_DIR=" + PlayerProcess::RuntimeFolder(home).string());
    add("LUMORA_COMPANION=" +
        (companion == PlayerProcess::Companion::None ? (home / "no-companion").string() : std::string()));
    return EnvironmentWith(own);
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& replacements) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('=') + 1);
        const bool replaced = std::ranges::any_of(
            replacements, [&name](const std::string& setting) { return setting.starts_with(name); });
        if (!replaced) environment.push_back(variable);
    }
    // The replacements are appended after the old values of the same names were dropped, so a name
    // is not left with two values.
    environment.insert(environment.end(), replacements.begin(), replacements.end());
    return environment;
}

std::string OutputTail(const fs::path& output) {
    std::ifstream input(output, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    return text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
}

// The single-instance socket that a killed player leaves goes with the data folder.
fs::path PlayerProcess::RuntimeFolder(const fs::path& home) { return home / "runtime"; }

PlayerProcess::PlayerProcess(const fs::path& home, const fs::path& output, const fs::path& program,
                             Companion companion, const std::vector<std::string>& extraEnvironment) {
    const std::string executable = program.string();
    fs::create_directories(RuntimeFolder(home));
    // Set explicitly because the mode of a newly created folder depends on the umask; a runtime
    // folder is to be open to its owner alone.
    fs::permissions(RuntimeFolder(home), fs::perms::owner_all);
    std::vector<std::string> environment = PlayerEnvironment(home, companion, extraEnvironment);
    // These pointers refer to the strings in environment, which must stay alive and unchanged
    // until the spawn. The list ends with a null pointer, as the call requires.
    std::vector<char*> variables;
    for (std::string& variable : environment) variables.push_back(variable.data());
    variables.push_back(nullptr);
    std::string name = executable;
    char* arguments[] = {name.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is opened first and then duplicated, so both streams share one file offset.
    // O_APPEND keeps the output of earlier runs on the same folder.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The test's own sockets and databases stay out of the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    const int error = ::posix_spawn(&pid_, executable.c_str(), &actions, nullptr, arguments, variables.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno. No child exists in this case,
    // and the destructor does not run after a throwing constructor.
    if (error != 0) throw std::runtime_error("cannot start " + executable + ": " + std::strerror(error));
}

PlayerProcess::~PlayerProcess() { Kill(); }

// Resolved through the running test binary, so the working directory does not matter.
fs::path PlayerProcess::Executable() { return fs::read_symlink("/proc/self/exe").parent_path() / "lumora"; }

void PlayerProcess::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // A signal to the test can interrupt the wait, which is then repeated; otherwise the child
    // would stay a zombie.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

std::optional<int> PlayerProcess::Terminate(std::chrono::milliseconds patience) {
    if (pid_ <= 0) return std::nullopt;
    ::kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        int status = 0;
        // Polled every 10 ms without blocking, so that patience can run out. The raw status goes
        // to the caller, and exitCode_ is left as it was.
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            pid_ = -1;
            return status;
        }
        if (std::chrono::steady_clock::now() > end) {
            Kill();
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
}

bool PlayerProcess::HasExited() {
    // Also true after Kill() or Terminate() has reaped the child.
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    // A child ended by a signal has no exit code, so the optional stays empty.
    if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    pid_ = -1;
    return true;
}

}  // namespace lumora::testing
