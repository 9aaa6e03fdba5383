#pragma once

#include <sys/types.h>

#include <filesystem>

namespace lumora::testing {

// The player executable beside the test binary, started as a child process on a data folder: offscreen,
// without a companion, its output appended to a file. Killed with SIGKILL and reaped at the latest when
// the object goes.
class PlayerProcess {
public:
    PlayerProcess(const std::filesystem::path& home, const std::filesystem::path& output);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    static std::filesystem::path Executable();

    // SIGKILL, then waits until the child is gone.
    void Kill();
    // Whether the child ended by itself.
    bool HasExited();

private:
    pid_t pid_ = -1;
};

}  // namespace lumora::testing
