#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "BenchmarkMedia.h"
#include "fakecms/FakeCmsServer.h"

namespace lumora::benchmark {

struct PlayerBatchResult {
    std::chrono::duration<double> wallTime{};
    int failedFiles = 0;
};

// Runs the player's download batch (fetch, MD5 check, encryption at rest) over the files in a
// fresh test context of a registered device, and removes that context afterwards. key and iv are
// the 16-character content key and initialisation vector of that context.
PlayerBatchResult RunPlayerBatch(fakecms::FakeCmsServer& server, const std::vector<BenchmarkFile>& files,
                                 const std::string& key, const std::string& iv);

}  // namespace lumora::benchmark
