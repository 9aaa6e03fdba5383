#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumora::server {

// Writes archive (replacing it) as a zip of every file and empty folder under folder, each entry
// named by its path relative to folder with "/" separators, stored without compression. A folder
// without files gives an archive without entries. Throws std::runtime_error on failure.
void CreateStoredArchive(const std::filesystem::path& folder, const std::filesystem::path& archive);

// The same for only the listed files directly in folder, named by their file names.
void CreateStoredArchive(const std::filesystem::path& folder, const std::vector<std::string>& fileNames,
                         const std::filesystem::path& archive);

}  // namespace lumora::server
