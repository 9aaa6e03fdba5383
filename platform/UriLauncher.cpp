/*
 * Asks the desktop about URI schemes and opens URIs by running its command-line tools as child
 * processes. HasHandler and Launch first require a valid scheme, then hand an argument list to
 * RunTool and judge the outcome by the exit code. RunTool blocks its caller while the tool works,
 * so it does not belong on a thread that must stay responsive.
 */
#include "platform/UriLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/DiagnosticLog.h"

extern char** environ;

namespace lumora::platform::UriLauncher {

namespace {

constexpr auto kToolTimeout = std::chrono::seconds{30};

// The -1 stays unless the tool exits by itself, so a killed or crashed tool never passes the
// callers' test for 0.
struct ToolResult {
    int exitCode = -1;
    std::string output;
};

// Runs the tool with the arguments (no shell); none when it could not be started. With
// captureOutput its standard output is collected, else it goes nowhere (so that a program the tool
// starts holds no pipe of ours). A tool that runs longer than its time is killed and counts as failed.
std::optional<ToolResult> RunTool(const std::vector<std::string>& arguments, bool captureOutput) {
    int pipeFds[2] = {-1, -1};
    if (captureOutput && ::pipe(pipeFds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput) {
        // The child's standard output becomes the pipe's write end; the read end is of use only to
        // the parent.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    // The pointers refer to the strings in arguments, which outlive the spawn call. The list must
    // end with a null pointer.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to close its own write end, or the read below would never see the end of the
    // output.
    if (captureOutput) ::close(pipeFds[1]);
    if (error != 0) {
        if (captureOutput) ::close(pipeFds[0]);
        WriteDiagnostic("cannot start " + arguments[0]);
        return std::nullopt;
    }
    ToolResult result;
    // One deadline covers both collecting the output and waiting for the exit, so time spent on
    // the first is lost to the second.
    const auto deadline = std::chrono::steady_clock::now() + kToolTimeout;
    while (captureOutput) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd readable{pipeFds[0], POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        char buffer[512];
        const ssize_t read = ::read(pipeFds[0], buffer, sizeof buffer);
        if (read < 0 && errno == EINTR) continue;
        // Zero means that every write end is closed, which can come before the tool has exited;
        // the exit is awaited separately below.
        if (read <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(read));
    }
    if (captureOutput) ::close(pipeFds[0]);
    int status = 0;
    while (true) {
        // Does not block, and gives 0 while the tool runs, so the deadline is checked about every
        // 10 ms.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return result;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // A killed child must still be waited for, or it would remain as a zombie.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace

bool IsValidScheme(std::string_view scheme) {
    // The cast matters: a negative char passed to the character functions is undefined behaviour.
    if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme.front())) == 0) return false;
    for (const char c : scheme) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// "mailto:a" gives "mailto"; "1a:b", ":b" and text without a colon give an empty string.
std::string SchemeOf(std::string_view uri) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos) return {};
    const std::string_view scheme = uri.substr(0, colon);
    return IsValidScheme(scheme) ? std::string(scheme) : std::string{};
}

bool HasHandler(const std::string& uri) {
    std::string scheme = SchemeOf(uri);
    if (scheme.empty()) return false;
    // Schemes are case-insensitive; the desktop lists them in lower case.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto result = RunTool({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme}, true);
    // A successful query with blank output counts as no handler, so the exit code alone does not
    // decide.
    return result && result->exitCode == 0 && result->output.find_first_not_of(" \t\r\n") != std::string::npos;
}

bool Launch(const std::string& uri) {
    // What passes starts with a letter, so the tool cannot take it for an option.
    if (SchemeOf(uri).empty()) return false;
    const auto result = RunTool({"gio", "open", uri}, false);
    return result && result->exitCode == 0;
}

}  // namespace lumora::platform::UriLauncher
