#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "BenchmarkMedia.h"

namespace lumora::benchmark {

inline constexpr int kCommandLineParallelism = 4;

struct CommandLineResult {
    std::chrono::duration<double> wallTime{};
    int failedCommands = 0;
};

// Fetches each file with "curl -s -o" and encrypts it with "openssl enc -aes-128-cbc", four files
// at a time, in a temporary folder removed afterwards. keyHex and ivHex are 32 hex digits each.
CommandLineResult RunCurlAndOpenssl(const std::vector<BenchmarkFile>& files, const std::string& keyHex,
                                    const std::string& ivHex);

}  // namespace lumora::benchmark
