/*
 * Makes the files to be served and the list that describes them. The id seeds the generator, so
 * the same id and size give the same bytes on each run. The MD5 is taken from the buffer that was
 * written, so no file is read back.
 */
#include "BenchmarkMedia.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace lumora::benchmark {

namespace {

std::string PseudoRandomBytes(std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    // The + 1 keeps seed 0 from giving state 0, which the shifts could never leave.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::size_t offset = 0; offset < size; offset += sizeof state) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The last copy may be shorter: for size 10 it takes 8 bytes, then 2.
        std::memcpy(bytes.data() + offset, &state, std::min(sizeof state, size - offset));
    }
    return bytes;
}

std::string Md5Hex(const std::string& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
    std::string hex;
    char digits[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", digest[i]);
        hex += digits;
    }
    return hex;
}

}  // namespace

std::vector<BenchmarkFile> WriteBenchmarkFiles(const std::filesystem::path& root, int count, std::size_t size,
                                               const std::function<std::string(const std::string&)>& urlOf) {
    std::filesystem::create_directories(root / "media");
    std::vector<BenchmarkFile> files;
    for (int id = 1; id <= count; ++id) {
        const std::string bytes = PseudoRandomBytes(size, static_cast<std::uint64_t>(id));
        const std::string path = "media/" + std::to_string(id);
        // The stream is a temporary, so the file is flushed and closed before its entry joins the
        // list.
        std::ofstream(root / path, std::ios::binary) << bytes;
        files.push_back({id, size, Md5Hex(bytes), urlOf(path)});
    }
    return files;
}

std::size_t TotalBytes(const std::vector<BenchmarkFile>& files) {
    std::size_t total = 0;
    for (const auto& file : files) total += file.size;
    return total;
}

}  // namespace lumora::benchmark
