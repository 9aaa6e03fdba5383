#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace lumora::testing {

// The offline package's file name on a drive.
inline constexpr const char* kOfflinePackageName = "lum-offline-content.enc";

// The entries zipped, in name order; the archive's bytes.
std::string Zipped(const std::map<std::string, std::string>& entries, const std::filesystem::path& scratch);

// The package as the server writes it: 1 MiB blocks, each padded to the cipher block and encrypted
// from the IV with the password as key.
std::string Encrypted(std::string plain, const std::string& password);

}  // namespace lumora::testing
