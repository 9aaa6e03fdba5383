#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "download/ContentFiles.h"
#include "download/EncryptionDecryptionHelper.h"

namespace lumora::benchmark {

inline constexpr const char* kTestKey = "0123456789abcdef";
inline constexpr const char* kTestIv = "fedcba9876543210";

// Stores the bytes as the content item's file, encrypted as downloads are.
inline void Store(std::int32_t contentId, const std::string& plainBytes) {
    std::ofstream(ContentFiles::Folder() / std::to_string(contentId), std::ios::binary)
        << EncryptionDecryptionHelper::EncryptAesCBC(kTestKey, kTestIv, plainBytes);
}

}  // namespace lumora::benchmark
