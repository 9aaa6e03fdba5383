/*
 * Checks the atomic file writer against real files in a temporary folder: content, leftover files,
 * permissions, and the name ending that marks a file still being written.
 */
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/AtomicFileWriter.h"
#include "support/TempFolder.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

std::string Read(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

TEST(AtomicFileWriterTest, AMarkedWriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    testing::TempFolder folder;
    const fs::path file = folder.Path() / "Screen-2024_03_15 11_00_00.png";
    WriteFileAtomicallyMarked(file, "first");
    WriteFileAtomicallyMarked(file, "second");

    EXPECT_EQ(Read(file), "second");
    // Matching the complete folder listing means that any leftover temporary file fails the test,
    // whatever its name.
    EXPECT_THAT(Names(folder.Path()), ::testing::ElementsAre(file.filename().string()));
    EXPECT_THROW(WriteFileAtomicallyMarked(folder.Path() / "missing" / "shot.png", "x"), std::system_error);
}

TEST(AtomicFileWriterTest, ANewFileFollowsTheCreationMaskAndAReplacedFileKeepsItsMode) {
    testing::TempFolder folder;
    // The mask belongs to the whole process, so it is put back before the expectations run. With
    // 077 a new file ends up readable and writable by its owner only.
    const mode_t previousMask = ::umask(077);
    const fs::path created = folder.Path() / "created.json";
    WriteFileAtomically(created, "{}");
    const fs::path replaced = folder.Path() / "replaced.json";
    WriteFileAtomically(replaced, "{}");
    // Group read is a permission that the mask would remove from a new file, so finding it
    // afterwards shows that the old mode was carried over.
    fs::permissions(replaced, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFileAtomically(replaced, "{\"a\":1}");
    ::umask(previousMask);

    EXPECT_EQ(fs::status(created).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(replaced).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicFileWriterTest, OnlyNamesEndingInTheWritingMarkAreBeingWritten) {
    // The mark counts only at the very end: "shot.writing.png" contains it but ends in ".png".
    EXPECT_TRUE(IsFileBeingWritten("shot.png.a1B2c3.writing"));
    EXPECT_TRUE(IsFileBeingWritten(".writing"));
    EXPECT_FALSE(IsFileBeingWritten("shot.writing.png"));
    EXPECT_FALSE(IsFileBeingWritten("shot.png"));
}

}  // namespace
}  // namespace lumora
