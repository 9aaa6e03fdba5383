/*
 * Writes a file by filling a temporary one beside it and renaming that over the target. The three
 * writers differ only in how the temporary file is named and whether data is flushed;
 * WriteThroughTemporary does the work for them. Its order matters: permissions, content, flush and
 * close come before the rename, and the folder is flushed after it.
 */
#include "foundation/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

namespace lumora {

namespace {

// Reads errno, so nothing that may change it can run between the failing call and this one.
[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

void WriteAll(int descriptor, std::string_view content, const std::string& what) {
    while (!content.empty()) {
        const ssize_t written = ::write(descriptor, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(what);
        }
        // A write may take only part of the content: if 4096 of 10000 bytes went out, the loop
        // goes on with the remaining 5904.
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t CreationMask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The mask is octal text after the label: 0022 gives 022, so a new file gets 0666 & ~022 =
        // 0644.
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

// The rename is durable only once the folder's entry is on the disk.
void SyncFolder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // No error is raised, because the new file is already in place by now.
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// The temporary file is named prefix + the file's name + a unique part + suffix.
void WriteThroughTemporary(const std::filesystem::path& file, std::string_view content, std::string_view prefix,
                           std::string_view suffix, bool flush = true) {
    // A bare file name has no parent path, so the current folder is used. The temporary file must
    // share the target's folder, since a rename cannot cross file systems.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const std::string what = "writing " + file.string();
    std::string temporary =
        (folder / (std::string(prefix) + file.filename().string() + ".XXXXXX" + std::string(suffix))).string();
    // Replaces the XXXXXX in the string itself; the suffix length tells it where those six letters
    // end.
    int descriptor = ::mkostemps(temporary.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (descriptor < 0) ThrowErrno(what);
    try {
        struct stat existing {};
        // An existing file keeps its permission bits; without this the result would have the
        // owner-only mode of the temporary file.
        const mode_t mode = ::stat(file.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~CreationMask());
        if (::fchmod(descriptor, mode) != 0) ThrowErrno(what);
        WriteAll(descriptor, content, what);
        if (flush && ::fsync(descriptor) != 0) ThrowErrno(what);
        const int closed = ::close(descriptor);
        // Cleared before the result is checked, so that the handler below does not close the
        // descriptor twice.
        descriptor = -1;
        if (closed != 0) ThrowErrno(what);
    } catch (...) {
        if (descriptor >= 0) ::close(descriptor);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), what);
    }
    if (flush) SyncFolder(folder);
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& file, std::string_view content) {
    WriteThroughTemporary(file, content, ".", "");
}

void ReplaceFileWhole(const std::filesystem::path& file, std::string_view content) {
    WriteThroughTemporary(file, content, ".", "", false);
}

void WriteFileAtomicallyMarked(const std::filesystem::path& file, std::string_view content) {
    WriteThroughTemporary(file, content, "", WRITING_FILE_SUFFIX);
}

bool IsFileBeingWritten(std::string_view fileName) { return fileName.ends_with(WRITING_FILE_SUFFIX); }

}  // namespace lumora
