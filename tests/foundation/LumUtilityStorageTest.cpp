/*
 * Checks the storage helpers: file hashes, free space of a volume, display names of downloads,
 * random names and the common part of two lists. Most tests compare with fixed values. Disk space
 * and random text vary from run to run, so for those only ranges and form are checked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "foundation/LumUtilityStorage.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

// The temporary stream closes at the end of its statement, so the bytes are on file before the
// path is returned. Binary mode keeps line ends unchanged.
std::filesystem::path WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Covers an empty, a short and a million-byte file. A missing file and a folder give nullopt
// rather than the hash of empty input.
TEST(LumUtilityStorageTest, Md5OfTheWholeFileInLowerCaseHex) {
    testing::TempFolder folder;
    EXPECT_EQ(LumUtility::GetMD5HashString(WriteFile(folder.Path() / "empty", ""), "1"),
              "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(LumUtility::GetMD5HashString(
                  WriteFile(folder.Path() / "fox", "The quick brown fox jumps over the lazy dog"), "2"),
              "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(LumUtility::GetMD5HashString(WriteFile(folder.Path() / "million", std::string(1'000'000, 'a')), "3"),
              "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(LumUtility::GetMD5HashString(folder.Path() / "missing", "4"), std::nullopt);
    EXPECT_EQ(LumUtility::GetMD5HashString(folder.Path(), "5"), std::nullopt);
}

// Rounds to two decimals with ties to even: 1/32 is 3.125 % and becomes 3.12, 3/32 is 9.375 % and
// becomes 9.38. The rows near the 64-bit maximum would overflow if free were simply multiplied by
// 100, and a total of zero gives 0.
TEST(LumUtilityStorageTest, FreePercentIsExactAndRoundsMidpointsToEven) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::vector<std::tuple<std::uint64_t, std::uint64_t, double>> cases = {
        {1, 3, 33.33}, {2, 3, 66.67}, {1, 8, 12.5},       {1, 32, 3.12},   {3, 32, 9.38},
        {0, 5, 0},     {5, 5, 100},   {max / 2, max, 50}, {max, max, 100}, {7, 0, 0},
    };
    for (const auto& [free, total, percent] : cases)
        EXPECT_DOUBLE_EQ(LumUtility::FreeSpacePercent(free, total), percent) << free << " of " << total;
}

TEST(LumUtilityStorageTest, SpaceOfTheLocalFolderVolume) {
    testing::TestAppContext context;
    const std::uint64_t total = LumUtility::GetTotalSpace();
    EXPECT_GT(total, 0u);
    EXPECT_LE(LumUtility::GetFreeSpace(), total);
    const double percent = LumUtility::GetFreeSpacePercent();
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
}

// GetContentDisplayName accepts this local type, so it works by field name; the spelling of the
// fields has to stay as it is.
struct DownloadItem {
    std::optional<std::string> MediaName;
    std::optional<std::string> MediaExtention;
    std::optional<std::string> MediaId;
};

TEST(LumUtilityStorageTest, DisplayNameIsCutAfter35Characters) {
    const std::string name35 = "abcdefghijklmnopqrstuvwxyz 12345678";
    const std::string upper35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 12345678";
    std::string accents35;
    // Each character takes two bytes, so 35 of them make 70 bytes: the limit must count
    // characters. They also stay unchanged by the upper-casing.
    for (int i = 0; i < 35; ++i) accents35 += "\xC3\xA9";
    // Exactly 35 characters are kept whole; the 36th is dropped and replaced by dots and a space
    // before the extension.
    const std::vector<std::pair<DownloadItem, std::string>> cases = {
        {{"Summer menu", "mp4", "1207"}, "SUMMER MENU.mp4 (1207)"},
        {{name35, "png", "1"}, upper35 + ".png (1)"},
        {{name35 + "9", "png", "2"}, upper35 + ".... .png (2)"},
        {{accents35 + "x", "jpg", "3"}, accents35 + ".... .jpg (3)"},
        {{std::nullopt, "mp4", "4"}, ".mp4 (4)"},
    };
    for (const auto& [item, expected] : cases) EXPECT_EQ(LumUtility::GetContentDisplayName(item), expected);
}

TEST(LumUtilityStorageTest, RandomStringIsTenLowerCaseHexCharacters) {
    const std::string first = LumUtility::GetRandomString();
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    // Ten hex digits allow about 1.1 trillion values, so two equal results in a row are very
    // unlikely.
    EXPECT_NE(LumUtility::GetRandomString(), first);
}

// Order and spelling come from the first list, and case is ignored: "a.MP4" is dropped as a repeat
// of "A.mp4".
TEST(LumUtilityStorageTest, ContainsKeepsTheFirstOccurrenceOfEachCommonText) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(LumUtility::Contains(Texts{"A.mp4", "b.jpg", "a.MP4"}, Texts{"A.MP4"}), Texts{"A.mp4"});
    EXPECT_EQ(LumUtility::Contains(Texts{"3", "1", "2", "1"}, Texts{"1", "2", "3"}), (Texts{"3", "1", "2"}));
    EXPECT_EQ(LumUtility::Contains(Texts{"x"}, Texts{}), Texts{});
}

}  // namespace
}  // namespace lumora
