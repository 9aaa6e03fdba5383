#pragma once

#include <cstdint>
#include <filesystem>

namespace lumora {

// The file's creation time as Unix ms; its last change where the file system keeps no creation time.
// Throws std::system_error when the file cannot be read.
std::int64_t FileCreationUnixTime(const std::filesystem::path& file);

// The file's last change as Unix ms. Throws std::system_error when the file cannot be read.
std::int64_t FileModificationUnixTime(const std::filesystem::path& file);

}  // namespace lumora
