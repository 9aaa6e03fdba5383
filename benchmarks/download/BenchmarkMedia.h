#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <filesystem>
#include <functional>

namespace lumora::benchmark {

// One file a local web server serves at "/media/<id>".
struct BenchmarkFile {
    int id = 0;
    std::size_t size = 0;
    std::string md5Hex;
    std::string url;
};

// Writes count files of the given size, pseudo-random bytes that differ per file, as "media/<id>" under
// root; urlOf gives the address a path under root is served at.
std::vector<BenchmarkFile> WriteBenchmarkFiles(const std::filesystem::path& root, int count, std::size_t size,
                                               const std::function<std::string(const std::string&)>& urlOf);

std::size_t TotalBytes(const std::vector<BenchmarkFile>& files);

}  // namespace lumora::benchmark
