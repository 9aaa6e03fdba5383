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

// What the command-line baseline does with each file.
enum class Baseline {
    // "curl -s -o": the transfer alone.
    CurlAlone,
    // The player's durable work by the standard tools: curl, then "openssl dgst -md5" and
    // "openssl enc -aes-128-cbc" of the file, then "sync" of the encrypted copy.
    CurlThenOpenssl,
};

// Runs the baseline over the files, four at a time, in a temporary folder removed afterwards. keyHex
// and ivHex are 32 hex digits each.
CommandLineResult RunCommandLine(Baseline baseline, const std::vector<BenchmarkFile>& files, const std::string& keyHex,
                                 const std::string& ivHex);

}  // namespace lumora::benchmark
