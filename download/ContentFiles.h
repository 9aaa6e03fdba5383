#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

// The files of the media folder "Content" and the durable steps that keep them consistent when the
// player is killed at any moment. A content's files, by name (fileId is the decimal content id):
//   fileId            the encrypted content (either stored format); it only ever appears whole, by a rename
//   fileId + ".part"  the plain download while it arrives and until its encryption has been placed
//   fileId + "_en"    an encryption being written (either format)
//   fileId + "_de"    the plain copy of a large content for play
//   fileId + "_o"     the plain copy of a document for page rendering
namespace lumora::ContentFiles {

// The media folder of the local folder, created when missing.
std::filesystem::path Folder();

inline constexpr const char* DECRYPTED_POSTFIX = "_de";

std::string PlainName(std::string_view fileId);
std::string EncryptingName(std::string_view fileId);
std::string DecryptedName(std::string_view fileId);
std::string DocumentCopyName(std::string_view fileId);
// A file written under this name first and renamed to name once complete.
std::string WritingName(std::string_view name);

// Whether the name stays in its folder: not empty, "." or "..", and without "/", "\\" or NUL.
bool IsPlainFileName(std::string_view name);
// Throws std::invalid_argument, naming the refused text, unless IsPlainFileName.
void RequirePlainFileName(std::string_view name);

// Appends to a file; every failure throws with the file's name, a full disk as "Device storage full".
class OutputFile {
public:
    enum class Mode { Append, Truncate };
    OutputFile(const std::filesystem::path& file, Mode mode);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(std::string_view bytes);
    // Truncates the file to nothing (a server that sent the whole file instead of the rest).
    void Clear();
    // Starts writing the data to the disk without waiting for it, so that Commit has less to wait for.
    void StartWriteBack();
    // Flushes the data to the disk and closes the file.
    void Commit();
    // Closes the file without flushing it: a crash may lose what the disk had not taken yet.
    void Close();

private:
    std::filesystem::path file_;
    int descriptor_ = -1;
};

// Reads the file from its start, up to its end or maxBytes, into buffer, a buffer's size at a time
// (less at the end), and hands each read's length to onRead. Every failure throws with the file's name.
void ReadInto(const std::filesystem::path& file, std::string& buffer,
              const std::function<void(std::size_t readBytes)>& onRead,
              std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// Flushes the data of a written file to the disk.
void FlushFile(const std::filesystem::path& file);
// Renames from over to in the same folder and flushes the folder, so the rename survives a crash.
void ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Deletes the file when present and flushes the folder; throws on failure.
void RemoveFile(const std::filesystem::path& file);

}  // namespace lumora::ContentFiles
