#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/PollUntil.h"

namespace lumora::testing {

// The last few thousand characters of a player's output file, for a failure message.
std::string OutputTail(const std::filesystem::path& output);

// This process's environment ("NAME=value" entries) with the given entries replacing those of the same
// names or added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& replacements);

// The player executable beside the test binary, started as a child process on a data folder: offscreen,
// without a companion (unless told to use the one beside the executable), its output appended to a file,
// with the extra variables ("NAME=value") set, which replace the defaults of the same names. Killed
// with SIGKILL and reaped at the latest when the object goes.
class PlayerProcess {
public:
    enum class Companion { None, Installed };

    PlayerProcess(const std::filesystem::path& home, const std::filesystem::path& output,
                  const std::filesystem::path& executable = Executable(), Companion companion = Companion::None,
                  const std::vector<std::string>& extraEnvironment = {});
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    static std::filesystem::path Executable();

    pid_t Pid() const { return pid_; }

    // SIGKILL, then waits until the child is gone.
    void Kill();
    // Whether the child ended by itself.
    bool HasExited();
    // The exit code once the child ended by itself; none while it runs or when a signal ended it.
    std::optional<int> ExitCode() const { return exitCode_; }
    // The runtime folder the child's single-instance socket lives in.
    static std::filesystem::path RuntimeFolder(const std::filesystem::path& home);
    // SIGTERM, then waits for the child's end for at most patience: its wait status, or nothing when it
    // did not end in time (it is killed then).
    std::optional<int> Terminate(std::chrono::milliseconds patience);

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

}  // namespace lumora::testing
