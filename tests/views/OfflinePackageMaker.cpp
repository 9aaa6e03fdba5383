/*
 * Makes a test package in two steps, zipping and then encrypting, and hands both results back as
 * bytes in memory.
 */
#include "views/OfflinePackageMaker.h"

#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "download/EncryptionDecryptionHelper.h"
#include "support/ZipWriter.h"

namespace lumora::testing {

std::string Zipped(const std::map<std::string, std::string>& entries, const std::filesystem::path& scratch) {
    // Each call overwrites the same file, so the archive is read back in full before returning.
    const std::filesystem::path file = scratch / "package.zip";
    WriteZip(file, std::vector<std::pair<std::string, std::string>>(entries.begin(), entries.end()));
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

std::string Encrypted(std::string plain, const std::string& password) {
    // Rounds up to whole 16-byte cipher blocks with zero bytes: 17 becomes 32, while 16 and 0
    // stay. Padding once is enough, since 1 MiB is a multiple of 16 and only the last block can be
    // short.
    plain.resize((plain.size() + 15) / 16 * 16, '\0');
    std::string encrypted;
    auto transform = EncryptionDecryptionHelper::GetCryptoTransform(true, password);
    for (std::size_t at = 0; at < plain.size(); at += EncryptionDecryptionHelper::BLOCK_SIZE)
        encrypted += transform.Transform(std::string_view(plain).substr(at, EncryptionDecryptionHelper::BLOCK_SIZE));
    return encrypted;
}

}  // namespace lumora::testing
