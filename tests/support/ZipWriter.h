#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lumora::testing {

// A zip archive with the given entries (name, content); names ending in "/" are folders.
void WriteZip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace lumora::testing
