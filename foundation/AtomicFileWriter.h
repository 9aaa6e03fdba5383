#pragma once

#include <filesystem>
#include <string_view>

namespace lumora {

// Replaces the file whole: the content goes to a temporary file in the same folder, is flushed to the
// disk and renamed over the file, so a crash leaves either the old or the new file, never a part.
// The folder must exist. Throws std::system_error on failure, leaving the old file in place.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

// As WriteFileAtomically without flushing to the disk: for files that guard against a crash of the
// process (which leaves the old or the new file), not of the machine.
void ReplaceFileWhole(const std::filesystem::path& file, std::string_view content);

// The end of the name of a file that is still being written; readers of a folder pass such files by.
inline constexpr std::string_view WRITING_FILE_SUFFIX = ".writing";

// As WriteFileAtomically, with a temporary file whose name ends in WRITING_FILE_SUFFIX, for folders
// that others read file by file.
void WriteFileAtomicallyMarked(const std::filesystem::path& file, std::string_view content);
bool IsFileBeingWritten(std::string_view fileName);

}  // namespace lumora
