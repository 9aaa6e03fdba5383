/*
 * Puts the content folder and the stored "pendingEncryptionFileList" into a chosen state, runs
 * LumUtility::EncryptPendingContents() once and checks what is left on disk. For an id such as 12,
 * "12.part" holds the plain bytes, "12_en" an encryption still being written and "12" the finished
 * one. Expected bytes come from OpensslEncrypt, whose second argument is true here for a content
 * encrypted whole and false for one block of a content stored in blocks. State must be laid out
 * before the pass runs, because folder and list are its input.
 */
#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "download/ContentEncryption.h"
#include "download/EncryptionDecryptionHelper.h"
#include "download/LargeContentDecryption.h"
#include "foundation/SettingsHelper.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::kMiB;
using testing::OpensslEncrypt;
using testing::Pattern;
using testing::ReadFile;
using testing::WriteFile;

// A player killed between the steps of an encryption finds, at its next start, one of these states;
// the pending pass must leave every content encrypted exactly once.
class ContentEncryptionTest : public testing::DownloadTest {
protected:
    void SetPending(const std::string& ids) { SettingsHelper::SaveLocalStorageValue("pendingEncryptionFileList", ids); }
    std::string Pending() { return FlatText("pendingEncryptionFileList"); }
    // Asks whether the key exists at all, so a pass that leaves the key behind with an empty list
    // does not count as having removed it.
    bool PendingStored() { return SettingsHelper::GetLocalStorageValue("pendingEncryptionFileList").has_value(); }
};

TEST_F(ContentEncryptionTest, PendingPassEncryptsWholeOrInBlocksAsTheRealSizeSays) {
    // With the limit at 1 MiB, the 1000 bytes of 12 are encrypted whole and the 1 MiB + 10 bytes
    // of 34 in blocks.
    ScopedDownloadLimits lowered(DownloadLimits{kMiB});
    const std::string small = Pattern(1000, 1);
    const std::string large = Pattern(kMiB + 10, 2);
    WriteFile(ContentFolder() / "12.part", small);
    WriteFile(ContentFolder() / "34.part", large);
    // The list of the declared sizes has it the other way round.
    ASSERT_TRUE(LumUtility::SaveLargeContents({LargeContent{12, {}}}));
    SetPending("12,34");

    EXPECT_TRUE(LumUtility::EncryptPendingContents());

    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "12"), OpensslEncrypt(small, true)));
    // The second block has 10 bytes of its own and is filled up to a full block, so 1 MiB + 10
    // bytes are stored as 2 MiB.
    EXPECT_EQ(fs::file_size(ContentFolder() / "34"), 2 * kMiB);
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "34").substr(0, kMiB),
                                   OpensslEncrypt(large.substr(0, kMiB), false)));
    for (const char* leftover : {"12.part", "34.part", "12_en", "34_en"})
        EXPECT_FALSE(fs::exists(ContentFolder() / leftover)) << leftover;
    EXPECT_EQ(LumUtility::GetDecryptStatus(34), DecryptStatus::NOT_DECRYPTED);
    // The entry for 12 goes because 12 was stored whole. 34 is stored in blocks but gains no
    // entry, as this test saves no layout that shows it.
    EXPECT_EQ(LumUtility::GetLargeContents(), std::vector<LargeContent>{});
    EXPECT_FALSE(PendingStored());
}

TEST_F(ContentEncryptionTest, AnIdThatStillFailsStaysListedAlone) {
    WriteFile(ContentFolder() / "12.part", Pattern(100));
    WriteFile(ContentFolder() / "34.part", Pattern(100, 2));
    // The encryption of 12 cannot be written.
    fs::create_directories(ContentFolder() / "12_en");
    // The failing id comes first, so the test also proves that the pass goes on to 34 after it.
    SetPending("12,34");

    EXPECT_TRUE(LumUtility::EncryptPendingContents());

    EXPECT_EQ(Pending(), "12");
    // The plain file is the one good copy of 12 left, so a failed encryption must not remove it.
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "12.part"), Pattern(100)));
    EXPECT_FALSE(fs::exists(ContentFolder() / "12"));
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "34"), OpensslEncrypt(Pattern(100, 2), true)));
}

TEST_F(ContentEncryptionTest, EveryCrashPointEndsWithOneGoodEncryption) {
    const std::string plain = Pattern(5000, 4);
    const std::string encrypted = OpensslEncrypt(plain, true);
    struct CrashPoint {
        const char* name;
        bool plainLeft;
        // An empty string here or in placed means that the file does not exist at that point, not
        // that it exists with no bytes.
        std::string halfWritten;
        std::string placed;
    };
    const CrashPoint crashes[] = {
        {"before the encryption", true, "", ""},
        {"in the middle of writing it", true, encrypted.substr(0, 100), ""},
        {"after placing it, before removing the plain file", true, "", encrypted},
        {"after removing the plain file, before the list", false, "", encrypted},
        {"while replacing an older version", true, encrypted.substr(0, 7), OpensslEncrypt("old version", true)},
    };
    for (const CrashPoint& crash : crashes) {
        SCOPED_TRACE(crash.name);
        fs::remove_all(ContentFolder());
        if (crash.plainLeft) WriteFile(ContentFolder() / "12.part", plain);
        if (!crash.halfWritten.empty()) WriteFile(ContentFolder() / "12_en", crash.halfWritten);
        if (!crash.placed.empty()) WriteFile(ContentFolder() / "12", crash.placed);
        SetPending("12");

        EXPECT_TRUE(LumUtility::EncryptPendingContents());

        // One expected result fits the five states: a placed file without a plain one must not be
        // encrypted a second time, and a plain file must win over the older version already
        // placed.
        EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "12"), encrypted));
        EXPECT_FALSE(fs::exists(ContentFolder() / "12.part"));
        EXPECT_FALSE(fs::exists(ContentFolder() / "12_en"));
        EXPECT_FALSE(PendingStored());
    }
}

TEST_F(ContentEncryptionTest, AHalfWrittenBlockEncryptionIsNeverKept) {
    ScopedDownloadLimits lowered(DownloadLimits{kMiB});
    const std::string plain = Pattern(2 * kMiB + 1, 6);
    WriteFile(ContentFolder() / "34.part", plain);
    // Exactly one block long, so its size alone would pass for a finished first block; the pass
    // has to start over instead of continuing it.
    WriteFile(ContentFolder() / "34_en", std::string(kMiB, 'x'));
    // 77 is not in the pending list, yet its unfinished encryption has to go as well.
    WriteFile(ContentFolder() / "77_en", std::string(10, 'y'));
    ASSERT_TRUE(LumUtility::SaveLargeContents({LargeContent{34, {5}}}));
    SetPending("34");

    EXPECT_TRUE(LumUtility::EncryptPendingContents());

    EXPECT_EQ(fs::file_size(ContentFolder() / "34"), 3 * kMiB);
    ASSERT_TRUE(EncryptionDecryptionHelper::DecryptFileToStorage(ContentFolder(), "34", "_de"));
    // Only the first 2 MiB + 1 bytes are compared, because the last block carries one real byte
    // followed by filler.
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "34_de").substr(0, plain.size()), plain));
    EXPECT_FALSE(fs::exists(ContentFolder() / "77_en"));
    EXPECT_TRUE(Logged("Removing the unfinished encryption 77_en"));
}

TEST_F(ContentEncryptionTest, AnEmptyListIsRemovedAndAnswersFalse) {
    // A list of blanks counts as empty: the pass answers false and still removes the key.
    SetPending("  ");
    EXPECT_FALSE(LumUtility::EncryptPendingContents());
    EXPECT_FALSE(PendingStored());
}

}  // namespace
}  // namespace lumora
