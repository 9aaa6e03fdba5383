/*
 * Names, writes, reads, flushes and renames the media folder's files, mostly through POSIX
 * descriptors. A file is placed durably by writing it through OutputFile, calling Commit and then
 * ReplaceFile; renaming before the flush could leave the final name on incomplete data after a
 * crash. Failed descriptor calls go through ThrowFileError, which turns errno into an exception.
 * An OutputFile takes no more writes after Commit or Close.
 */
#include "download/ContentFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"

namespace lumora::ContentFiles {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ThrowFileError(int error, const std::string& what, const fs::path& file) {
    const std::string name = file.filename().string();
    // A used-up disk quota is reported with the same text as a full disk.
    if (error == ENOSPC || error == EDQUOT)
        throw std::runtime_error(std::string(LumConstants::STORAGE_FULL) + " while " + what + " " + name);
    throw std::system_error(error, std::generic_category(), what + " " + name);
}

// A folder on a file system that cannot flush folders (EINVAL) is let be.
void FlushPath(const fs::path& path, bool isFolder) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));
    const std::string kind = isFolder ? " folder" : "";
    if (descriptor < 0) ThrowFileError(errno, "opening" + kind, path);
    const int result = ::fsync(descriptor);
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(descriptor);
    if (result != 0 && !(isFolder && error == EINVAL)) ThrowFileError(error, "flushing" + kind, path);
}

void FlushFolder(const fs::path& folder) { FlushPath(folder, true); }

}  // namespace

fs::path Folder() {
    const fs::path folder = LumUtility::LocalFolder() / LumConstants::CONTENT_FOLDER_NAME;
    fs::create_directories(folder);
    return folder;
}

std::string PlainName(std::string_view fileId) { return std::string(fileId) + ".part"; }
std::string EncryptingName(std::string_view fileId) { return std::string(fileId) + "_en"; }
std::string DecryptedName(std::string_view fileId) { return std::string(fileId) + DECRYPTED_POSTFIX; }
std::string DocumentCopyName(std::string_view fileId) { return std::string(fileId) + "_o"; }
std::string WritingName(std::string_view name) { return std::string(name) + ".writing"; }

bool IsPlainFileName(std::string_view name) {
    // The explicit length of 3 keeps the NUL in the search set; built from the literal alone, the
    // view would end before it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void RequirePlainFileName(std::string_view name) {
    if (!IsPlainFileName(name))
        throw std::invalid_argument("refused file name \"" + std::string(name) + "\": it must stay in its folder");
}

OutputFile::OutputFile(const fs::path& file, Mode mode) : file_(file) {
    // Append keeps the bytes already there, so a partial file can be continued; Truncate starts
    // from nothing. A new file is readable and writable by its owner only.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    descriptor_ = ::open(file.c_str(), flags, 0600);
    if (descriptor_ < 0) ThrowFileError(errno, "opening", file);
}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void OutputFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno, "writing", file_);
        }
        // A write may take fewer bytes than offered: if 60 of 100 are taken, the loop goes on with
        // the other 40. An interrupted write is repeated unchanged.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void OutputFile::Clear() {
    if (::ftruncate(descriptor_, 0) != 0) ThrowFileError(errno, "truncating", file_);
}

void OutputFile::StartWriteBack() {
    // Offset 0 with length 0 covers the file to its end. This call does not write the file's
    // metadata, so Commit still needs its fsync.
    if (::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE) != 0) ThrowFileError(errno, "flushing", file_);
}

void OutputFile::Commit() {
    if (::fsync(descriptor_) != 0) ThrowFileError(errno, "flushing", file_);
    Close();
}

void OutputFile::Close() {
    const int result = ::close(descriptor_);
    // Marked closed before the result is tested, so that the destructor does not close the same
    // number again, which may by then belong to another file.
    descriptor_ = -1;
    if (result != 0) ThrowFileError(errno, "closing", file_);
}

void ReadInto(const fs::path& file, std::string& buffer, const std::function<void(std::size_t)>& onRead,
              std::uint64_t maxBytes) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) ThrowFileError(errno, "opening", file);
    // Closes the descriptor on every way out, including an exception thrown by onRead.
    const std::unique_ptr<const int, void (*)(const int*)> closer(&descriptor, [](const int* open) { ::close(*open); });
    std::size_t filled = 0;
    for (;;) {
        // With a buffer of 4 bytes and maxBytes of 10, onRead receives 4, 4 and 2. Once the
        // allowance is used up, wanted is 0 and is treated like the end of the file.
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - filled, maxBytes));
        const ssize_t read = wanted == 0 ? 0 : ::read(descriptor, buffer.data() + filled, wanted);
        if (read < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno, "reading", file);
        }
        filled += static_cast<std::size_t>(read);
        maxBytes -= static_cast<std::uint64_t>(read);
        // Short reads are gathered until the buffer is full, so only the last call to onRead can
        // get less than a full buffer. An empty file causes no call.
        if (read > 0 && filled < buffer.size()) continue;
        if (filled > 0) onRead(filled);
        if (read == 0) return;
        filled = 0;
    }
}

void FlushFile(const fs::path& file) { FlushPath(file, false); }

void ReplaceFile(const fs::path& from, const fs::path& to) {
    fs::rename(from, to);
    // Flushing the file itself does not cover its folder entry, so the folder needs a flush of its
    // own.
    FlushFolder(to.parent_path());
}

void RemoveFile(const fs::path& file) {
    if (fs::remove(file)) FlushFolder(file.parent_path());
}

}  // namespace lumora::ContentFiles
