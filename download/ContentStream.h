#pragma once

#include <optional>
#include <string>

namespace lumora::LumUtility {

// A stored content opened for play: its plain bytes, and whether the file is missing.
struct ContentStream {
    // The plain bytes; none when the file is missing or does not decrypt.
    std::optional<std::string> bytes;
    bool missing = true;
};

// The content's file of the folder "Content" read whole and decrypted in memory (the whole-file
// format); the plain bytes never touch the disk. A blank or unsafe id, or a missing or empty file,
// is missing; a file that does not decrypt gives no bytes and is not missing. Blocking; renderers
// call it from their load tasks on the pool.
ContentStream GetContentStream(const std::string& contentId);

}  // namespace lumora::LumUtility
