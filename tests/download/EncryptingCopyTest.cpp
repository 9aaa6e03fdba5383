#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "DownloadFixture.h"
#include "download/ContentFiles.h"
#include "download/EncryptingCopy.h"
#include "download/EncryptionDecryptionHelper.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::kMiB;
using testing::Pattern;
using testing::ReadFile;
using testing::SameBytes;
using testing::WriteFile;

constexpr const char* kFileId = "77";

class EncryptingCopyTest : public testing::DownloadTest {
protected:
    fs::path PlainFile() const { return ContentFolder() / ContentFiles::PlainName(kFileId); }

    // What the block format of the stored helper writes for the bytes.
    std::string BlockEncryption(const std::string& plain) const {
        WriteFile(ContentFolder() / "reference.part", plain);
        const auto written = EncryptionDecryptionHelper::EncryptFileToStorage(ContentFolder(), "reference.part", "reference");
        EXPECT_TRUE(written);
        return written ? ReadFile(*written) : std::string();
    }
};

// Sizes around the 1 MiB chunks the transfers hand over and the blocks of the large format, fed
// in transfer chunks, in odd pieces, and resumed from a plain file that holds the first part.
TEST_F(EncryptingCopyTest, TheCopyIsByteIdenticalToTheStoredFormatsForSizesAroundTheChunks) {
    enum class Feed { Chunks, OddPieces, Resumed };
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 17}) {
        const std::string plain = Pattern(size, static_cast<unsigned>(size % 251));
        const std::string whole = testing::OpensslEncrypt(plain, true);
        const std::string blocks = BlockEncryption(plain);
        for (const bool large : {false, true}) {
            for (const Feed feed : {Feed::Chunks, Feed::OddPieces, Feed::Resumed}) {
                SCOPED_TRACE(::testing::Message() << size << " bytes, large " << large << ", feed "
                                                << static_cast<int>(feed));
                const std::size_t resumedAt = feed == Feed::Resumed ? size / 2 + 3 : 0;
                WriteFile(PlainFile(), plain.substr(0, std::min(resumedAt, size)));
                auto copy = std::make_unique<EncryptingCopy>(ContentFolder(), kFileId, large);
                copy->Begin(PlainFile(), resumedAt);
                const std::size_t piece = feed == Feed::OddPieces ? 65537 : kMiB;
                for (std::size_t at = std::min(resumedAt, size); at < size; at += piece)
                    copy->Add(std::string_view(plain).substr(at, piece));
                EXPECT_EQ(copy->PlainSize(), size);
                EXPECT_EQ(copy->Finish(), testing::Md5Hex(plain));
                EXPECT_TRUE(SameBytes(ReadFile(copy->EncryptedFile()), large ? blocks : whole));
                copy.reset();
                EXPECT_FALSE(fs::exists(ContentFolder() / ContentFiles::EncryptingName(kFileId)));
            }
        }
    }
}

// The encryption's file is a full disk: the copy fails, and what is stored under the content's
// name is left as it was, with no part of the new encryption beside it.
TEST_F(EncryptingCopyTest, AWriteThatFailsMidWayIsThrownAndLeavesNoHalfFile) {
    const fs::path stored = ContentFolder() / kFileId;
    WriteFile(stored, "the encryption stored before");
    const fs::path encrypting = ContentFolder() / ContentFiles::EncryptingName(kFileId);
    const std::string plain = Pattern(24 * kMiB, 3);
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large);
        fs::create_symlink("/dev/full", encrypting);
        auto copy = std::make_unique<EncryptingCopy>(ContentFolder(), kFileId, large);
        EXPECT_ANY_THROW({
            copy->Begin(PlainFile(), 0);
            for (std::size_t at = 0; at < plain.size(); at += kMiB) copy->Add(std::string_view(plain).substr(at, kMiB));
            copy->Finish();
        });
        copy.reset();
        EXPECT_FALSE(fs::exists(fs::symlink_status(encrypting)));
        EXPECT_EQ(ReadFile(stored), "the encryption stored before");
    }
}

}  // namespace
}  // namespace lumora
