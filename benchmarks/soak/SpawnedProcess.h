#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace lumora::benchmark {

// A child process started with the benchmark's environment plus some variables, its output appended
// to a file. Ended (SIGTERM, then SIGKILL after a few seconds) and reaped at the latest when the object goes.
class SpawnedProcess {
public:
    SpawnedProcess(std::vector<std::string> arguments, const std::vector<std::string>& variables,
                   const std::filesystem::path& output);
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // SIGTERM and a wait of at most patience, then SIGKILL; whether it ended by itself with status 0.
    bool Stop(std::chrono::milliseconds patience = std::chrono::seconds{10});

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace lumora::benchmark
