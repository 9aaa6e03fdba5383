#pragma once

#include <filesystem>
#include <string_view>

namespace lumora {

// Replaces the file whole: the content goes to a temporary file in the same folder, is flushed to the
// disk and renamed over the file, so a crash leaves either the old or the new file, never a part.
// The folder must exist. Throws std::system_error on failure, leaving the old file in place.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace lumora
