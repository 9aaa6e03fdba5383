/*
 * Packs a folder, or chosen files of it, into an uncompressed zip with libzip. Both
 * CreateStoredArchive overloads only collect paths; WriteStoredArchive sorts, names and adds them.
 * libzip reads the file data in zip_close, so the source files must stay in place until that call
 * returns.
 */
#include "server/FolderArchive.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumora::server {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what, zip_t* archive) {
    std::string text = "zip archive: " + what;
    if (archive != nullptr) {
        text += ": ";
        // This text belongs to the archive handle, so it is copied before zip_discard frees the
        // handle.
        text += zip_strerror(archive);
        zip_discard(archive);
    }
    throw std::runtime_error(text);
}

// The archive of no entries is its end record alone; libzip does not write one.
void WriteEmptyArchive(const fs::path& archive) {
    // The elements not listed are set to zero, so the counts, sizes and offset of the record all
    // read 0.
    constexpr std::array<char, 22> endRecord = {'P', 'K', 5, 6};
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(endRecord.data(), endRecord.size());
    // Flushing first brings out a write error that would otherwise stay hidden in the buffer.
    if (!out.flush()) throw std::runtime_error("zip archive: cannot write " + archive.filename().string());
}

// Writes the items (files and empty folders below folder) as stored entries.
void WriteStoredArchive(const fs::path& folder, std::vector<fs::path> items, const fs::path& archive) {
    // Directory iteration has no fixed order; sorting gives the same entry order for the same
    // files.
    std::sort(items.begin(), items.end());
    if (items.empty()) {
        WriteEmptyArchive(archive);
        return;
    }

    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) throw std::runtime_error("zip archive: cannot create " + archive.filename().string());
    for (const auto& item : items) {
        // For folder "out" and item "out/a/b.txt" the entry is named "a/b.txt".
        const std::string name = item.lexically_relative(folder).generic_string();
        if (fs::is_directory(item)) {
            if (zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) Fail("cannot add " + name, zip);
            continue;
        }
        zip_source_t* source = zip_source_file(zip, item.c_str(), 0, -1);
        if (source == nullptr) Fail("cannot read " + name, zip);
        // With the overwrite flag, a name listed twice replaces its earlier entry instead of
        // failing.
        const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // A successful zip_file_add takes over the source; after a failed one it still belongs
            // to this code and must be freed here.
            zip_source_free(source);
            Fail("cannot add " + name, zip);
        }
        if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) < 0)
            Fail("cannot store " + name, zip);
    }
    // A failed zip_close leaves the handle open, so Fail can still read its error and discard it.
    if (zip_close(zip) < 0) Fail("cannot write " + archive.filename().string(), zip);
}

}  // namespace

void CreateStoredArchive(const fs::path& folder, const fs::path& archive) {
    std::vector<fs::path> items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders with something in them get no entry, as the paths of their contents already name
        // them.
        if (entry.is_regular_file() || (entry.is_directory() && fs::is_empty(entry.path())))
            items.push_back(entry.path());
    }
    WriteStoredArchive(folder, std::move(items), archive);
}

void CreateStoredArchive(const fs::path& folder, const std::vector<std::string>& fileNames, const fs::path& archive) {
    std::vector<fs::path> items;
    for (const std::string& name : fileNames) items.push_back(folder / name);
    WriteStoredArchive(folder, std::move(items), archive);
}

}  // namespace lumora::server
