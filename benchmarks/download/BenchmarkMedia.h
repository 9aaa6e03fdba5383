#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fakecms/FakeCmsServer.h"

namespace lumora::benchmark {

// One file the fake server serves at "/media/<id>".
struct BenchmarkFile {
    int id = 0;
    std::size_t size = 0;
    std::string md5Hex;
    std::string url;
};

// Serves count files of the given size, with pseudo-random bytes that differ per file.
std::vector<BenchmarkFile> ServeBenchmarkFiles(fakecms::FakeCmsServer& server, int count, std::size_t size);

std::size_t TotalBytes(const std::vector<BenchmarkFile>& files);

}  // namespace lumora::benchmark
