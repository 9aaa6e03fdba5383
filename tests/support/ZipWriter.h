#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lumora::testing {

// A zip archive with the given entries (name, content); names ending in "/" are folders. An entry
// named in modes declares that Unix mode (type bits included).
void WriteZip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries,
              const std::map<std::string, mode_t>& modes = {});

// A zip archive of the folder's files and folders, each stored with its Unix mode, as an archive of
// an installed tree is made.
void WriteTreeZip(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace lumora::testing
