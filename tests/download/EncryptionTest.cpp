/*
 * Checks the two stored encryption formats against reference bytes made by OpenSSL, and the ways
 * back to the plain bytes. The whole-file format replaces a file in place and is read through
 * GetContentStream; the block format writes a second file, which the tests rename to the content's
 * name before decrypting it. Packages decrypted with a password and the handling of failures,
 * including what the log may contain, are covered as well.
 */
#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "download/ContentFiles.h"
#include "download/ContentStream.h"
#include "download/EncryptionDecryptionHelper.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
namespace Crypto = EncryptionDecryptionHelper;
using testing::kMiB;
using testing::OpensslEncrypt;
using testing::Pattern;
using testing::ReadFile;
using testing::WriteFile;

class EncryptionTest : public testing::DownloadTest {};

TEST_F(EncryptionTest, WholeFileFormatIsPkcs7PaddedAesCbcAsOpensslWritesIt) {
    // The sizes cover an empty file, less than one AES block, exactly one block, and many blocks
    // with a remainder.
    for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{16}, std::size_t{100003}}) {
        SCOPED_TRACE(size);
        const std::string plain = Pattern(size);
        WriteFile(ContentFolder() / "7", plain);

        ASSERT_TRUE(Crypto::Encrypt("7", ContentFolder()));
        const std::string stored = ReadFile(ContentFolder() / "7");
        // Padding adds between 1 and 16 bytes, so a full block grows by another one: 0 and 5 bytes
        // are stored as 16, 16 as 32, and 100003 as 100016.
        EXPECT_EQ(stored.size(), 16 * (size / 16 + 1));
        EXPECT_EQ(stored, OpensslEncrypt(plain, true));
        EXPECT_FALSE(fs::exists(ContentFolder() / "7_en"));

        const auto opened = LumUtility::GetContentStream("7");
        EXPECT_FALSE(opened.missing);
        EXPECT_EQ(opened.bytes, plain);
    }
}

TEST_F(EncryptionTest, BlockFormatEncryptsEveryMebibyteFromTheIvAndDecryptsWithTheReadTail) {
    // Two full reads and a short one: the last block carries the tail the second read left behind.
    const std::string plain = Pattern(2 * kMiB + 5);
    WriteFile(ContentFolder() / "9", plain);

    const auto encrypted = Crypto::EncryptFileToStorage(ContentFolder(), "9");
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(*encrypted, ContentFolder() / "9_en");
    // The third read brings only 5 bytes into a buffer that still holds the second mebibyte. The
    // last block is therefore those 5 bytes followed by the second mebibyte from its sixth byte
    // on, 1 MiB together.
    const std::string lastPlainBlock = plain.substr(2 * kMiB) + plain.substr(kMiB + 5, kMiB - 5);
    // Separate reference calls for each mebibyte show that the chaining starts again from the IV
    // at each block. No padding is added, as a mebibyte is a multiple of 16.
    EXPECT_TRUE(testing::SameBytes(ReadFile(*encrypted), OpensslEncrypt(plain.substr(0, kMiB), false) +
                                                             OpensslEncrypt(plain.substr(kMiB, kMiB), false) +
                                                             OpensslEncrypt(lastPlainBlock, false)));

    fs::rename(*encrypted, ContentFolder() / "9");
    ASSERT_TRUE(Crypto::DecryptFileToStorage(ContentFolder(), "9", "_de"));
    // The format does not store the plain length, so the result is 3 MiB long: the original 2 MiB
    // + 5 bytes and then the leftover tail.
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "9_de"), plain.substr(0, 2 * kMiB) + lastPlainBlock));
    EXPECT_FALSE(fs::exists(ContentFolder() / "9_de.writing"));
}

TEST_F(EncryptionTest, BlockFormatOfWholeMebibytesDecryptsToTheIdenticalFile) {
    const std::string plain = Pattern(2 * kMiB, 3);
    WriteFile(ContentFolder() / "4", plain);
    ASSERT_TRUE(Crypto::EncryptFileToStorage(ContentFolder(), "4"));
    // Without a short read there is no tail and no extra block, so the size stays the same and the
    // round trip is exact.
    EXPECT_EQ(fs::file_size(ContentFolder() / "4_en"), 2 * kMiB);
    fs::rename(ContentFolder() / "4_en", ContentFolder() / "4");

    ASSERT_TRUE(Crypto::DecryptFileToStorage(ContentFolder(), "4", "_de"));
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "4_de"), plain));
}

TEST_F(EncryptionTest, ContentStreamTellsMissingFromUndecryptable) {
    WriteFile(ContentFolder() / "12", "");
    WriteFile(ContentFolder() / "13", "not an encryption");
    // Besides blank and unknown names, an existing but empty file (12) and a name that leads out
    // of the folder also count as missing.
    for (const std::string id : {"", "  ", "11", "12", "../12"}) {
        SCOPED_TRACE(id);
        const auto opened = LumUtility::GetContentStream(id);
        EXPECT_TRUE(opened.missing);
        EXPECT_FALSE(opened.bytes);
    }
    // The 17 bytes of file 13 are no multiple of the 16-byte AES block. The file is there, so it
    // is not reported as missing, but it yields no bytes and the failure is logged.
    const auto broken = LumUtility::GetContentStream("13");
    EXPECT_FALSE(broken.missing);
    EXPECT_FALSE(broken.bytes);
    EXPECT_TRUE(Logged("EncryptionDecryptionHelper.Decrypt"));
}

TEST_F(EncryptionTest, OfflinePackageTakesThePasswordAsKeyAndTheContentKeyWithoutOne) {
    const std::string plain = Pattern(kMiB, 5);
    // 16 characters, the length of an AES-128 key, since the password itself serves as the key.
    const std::string password = "Tech-Pass-2026!!";
    WriteFile(ContentFolder() / "with-password.enc", OpensslEncrypt(plain, false, password));
    WriteFile(ContentFolder() / "without.enc", OpensslEncrypt(plain, false));

    ASSERT_TRUE(Crypto::DecryptUSBFile(ContentFolder(), "with-password.enc", password));
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "de_with-password.enc"), plain));
    ASSERT_TRUE(Crypto::DecryptUSBFile(ContentFolder(), "without.enc", ""));
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "de_without.enc"), plain));

    // Ten characters do not make a key, so the call fails. The failure is logged without the
    // password.
    EXPECT_FALSE(Crypto::DecryptUSBFile(ContentFolder(), "without.enc", "short-pass"));
    EXPECT_TRUE(Logged("EncryptionDecryptionHelper.DecryptUSBFile"));
    for (const auto& line : LogLines()) EXPECT_EQ(line.find("short-pass"), std::string::npos) << line;
}

TEST_F(EncryptionTest, FailuresKeepTheFileAndNeverNameTheSecrets) {
    // A key of the wrong length makes both formats fail before the plain file is replaced, so file
    // 21 must keep its bytes.
    UseConfiguration({{"ENCRYPTION_PWD", "too-short"}, {"ENCRYPTION_SALT", testing::kContentIv}});
    const fs::path folder = ContentFolder();
    WriteFile(folder / "21", "plain bytes");

    EXPECT_FALSE(Crypto::Encrypt("21", folder));
    EXPECT_EQ(ReadFile(folder / "21"), "plain bytes");
    EXPECT_FALSE(Crypto::EncryptFileToStorage(folder, "21"));
    EXPECT_FALSE(Crypto::Encrypt("../21", folder));
    EXPECT_TRUE(Logged("EncryptionDecryptionHelper.EncryptAsync"));
    EXPECT_TRUE(Logged("EncryptionDecryptionHelper.EncryptLargeFile"));
    for (const auto& line : LogLines()) {
        EXPECT_EQ(line.find("too-short"), std::string::npos) << line;
        EXPECT_EQ(line.find(testing::kContentIv), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace lumora
