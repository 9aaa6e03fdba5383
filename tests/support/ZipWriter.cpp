/*
 * Each writer empties or creates the archive, queues its entries and lets zip_close write them
 * out. libzip reads the queued sources only in zip_close, so the strings and files behind them
 * must stay unchanged until then. A failed step is recorded as a fatal test failure and ends only
 * the function it stands in.
 */
#include "support/ZipWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

namespace lumora::testing {

namespace {

// The Unix mode sits in the upper 16 bits of an entry's external attributes: a regular file with
// mode 0100644 (0x81A4) gets 0x81A40000.
void DeclareMode(zip_t* archive, zip_int64_t index, mode_t mode) {
    ASSERT_EQ(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                               static_cast<zip_uint32_t>(mode) << 16),
              0);
}

}  // namespace

void WriteZip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries,
              const std::map<std::string, mode_t>& modes) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        zip_int64_t index = -1;
        if (name.ends_with('/')) {
            index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The last argument 0 leaves the buffer with its owner: libzip neither copies nor
            // frees it, and entries outlives the zip_close below.
            zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
            // With ZIP_FL_OVERWRITE a file name that comes twice replaces the earlier entry
            // instead of failing.
            index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        ASSERT_GE(index, 0);
        if (const auto mode = modes.find(name); mode != modes.end()) DeclareMode(archive, index, mode->second);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

void WriteTreeZip(const std::filesystem::path& file, const std::filesystem::path& folder) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Names are relative to the folder and use forward slashes, so folder/a/b.txt becomes
        // a/b.txt; the folder itself gets no entry.
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        struct stat status {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
        zip_int64_t index = -1;
        if (entry.is_directory()) {
            index = zip_dir_add(archive, (name + "/").c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // Start 0 and length -1 take the file up to its end.
            zip_source_t* source = zip_source_file(archive, entry.path().c_str(), 0, -1);
            index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            ASSERT_GE(index, 0);
            // Files are stored uncompressed, which has to be set per entry once its index is
            // known.
            ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
        }
        ASSERT_GE(index, 0);
        DeclareMode(archive, index, status.st_mode);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

}  // namespace lumora::testing
