/*
 * Measures the volume of the local folder, hashes files, and builds or compares short texts for
 * content items. The space functions rest on one statvfs query of that folder, and
 * BytesAboveStorageReserve can take its figures from a replaceable source instead. That source is
 * the only state kept here and is guarded by a mutex. Volume query failures are thrown, while a
 * failed hash is logged and becomes an empty result.
 */
#include "foundation/LumUtilityStorage.h"

#include <openssl/evp.h>
#include <sys/statvfs.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "foundation/Hexadecimal.h"
#include "foundation/LogHelper.h"
#include "foundation/TextCase.h"
#include "platform/AppContext.h"

namespace lumora::LumUtility {

namespace {

constexpr std::size_t DISPLAY_NAME_LIMIT = 35;
constexpr std::size_t RANDOM_STRING_LENGTH = 10;

std::mutex volumeSpaceMutex;
std::function<VolumeSpace()> volumeSpaceSource;

// Reads in 64 KiB blocks, so memory use does not grow with the file. Failures are thrown;
// GetMD5HashString turns them into std::nullopt.
std::string Md5Of(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    std::array<char, 64 * 1024> buffer{};
    while (stream) {
        stream.read(buffer.data(), buffer.size());
        // The last block is usually short and puts the stream in a failed state, yet gcount still
        // holds its bytes. They must be hashed before the loop condition ends the loop.
        if (stream.gcount() > 0 &&
            EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(stream.gcount())) != 1)
            throw std::runtime_error("MD5 update failed");
    }
    // Reaching the end of the file is normal, but a read error also ends the loop. Without this
    // test a partly read file would get a plausible digest.
    if (stream.bad()) throw std::system_error(errno, std::generic_category(), "cannot read " + file.string());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) throw std::runtime_error("MD5 final failed");
    return HexText(std::span(digest.data(), length));
}

struct statvfs LocalVolume() {
    const std::filesystem::path folder = platform::AppContext::Current().Paths().localFolder;
    struct statvfs volume {};
    if (::statvfs(folder.c_str(), &volume) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot query the volume of " + folder.string());
    return volume;
}

// The byte length of the first `characters` characters of UTF-8 text, or npos when it has no more.
std::size_t PrefixBytes(const std::string& text, std::size_t characters) {
    std::size_t counted = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes (10xxxxxx) belong to the character before them and are not
        // counted, so a cut never splits a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Returns only when a further character starts, so text of exactly the limit is left
        // whole. For "aéb" and 2 characters the result is 3 bytes.
        if (counted == characters) return i;
        ++counted;
    }
    return std::string::npos;
}

}  // namespace

std::optional<std::string> GetMD5HashString(const std::filesystem::path& file, std::string_view fileId) {
    try {
        return Md5Of(file);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(
            failure,
            "Error in DownloadingHelper.GetMD5HashString=>generating MD5Hash for file id:" + std::string(fileId));
        return std::nullopt;
    }
}

std::uint64_t GetFreeSpace() {
    const struct statvfs volume = LocalVolume();
    // f_bavail leaves out blocks reserved for privileged users. Widening before the product avoids
    // overflow where the field types are narrower.
    return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
}

std::uint64_t GetTotalSpace() {
    const struct statvfs volume = LocalVolume();
    return static_cast<std::uint64_t>(volume.f_blocks) * volume.f_frsize;
}

void SetVolumeSpaceSource(std::function<VolumeSpace()> source) {
    const std::lock_guard lock(volumeSpaceMutex);
    volumeSpaceSource = std::move(source);
}

std::uint64_t BytesAboveStorageReserve() {
    std::function<VolumeSpace()> source;
    {
        const std::lock_guard lock(volumeSpaceMutex);
        // The source is copied under the lock and called after its release, so a slow source, or
        // one that calls SetVolumeSpaceSource, cannot block on this mutex.
        source = volumeSpaceSource;
    }
    const VolumeSpace space = source ? source() : VolumeSpace{GetFreeSpace(), GetTotalSpace()};
    const auto reserve = static_cast<std::uint64_t>(static_cast<long double>(space.totalBytes) *
                                                    STORAGE_RESERVE_PERCENT / 100);
    // The comparison keeps the unsigned subtraction from wrapping. Of 100 GB total, 20 GB is
    // reserve: 25 GB free leaves 5 GB, and 15 GB free gives 0.
    return space.freeBytes > reserve ? space.freeBytes - reserve : 0;
}

double GetFreeSpacePercent() {
    // Both figures come from one query, so they describe the same moment.
    const struct statvfs volume = LocalVolume();
    return FreeSpacePercent(static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize,
                            static_cast<std::uint64_t>(volume.f_blocks) * volume.f_frsize);
}

double FreeSpacePercent(std::uint64_t freeBytes, std::uint64_t totalBytes) {
    if (totalBytes == 0) {
        LogHelper::ExceptionLogging(std::domain_error("the volume of the local folder reports a size of 0"),
                                    "LumUtility.GetFreeSpacePercent");
        return 0;
    }
    // In hundredths of a percent: free * 10000 / total, the remainder deciding the rounding.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(freeBytes) * 10000;
    unsigned __int128 hundredths = scaled / totalBytes;
    const unsigned __int128 twiceRemainder = (scaled % totalBytes) * 2;
    // Of 20000 bytes, 1 free byte is exactly half a hundredth and stays at the even 0; 3 free
    // bytes are 1.5 hundredths and round to 2, giving 0.02.
    if (twiceRemainder > totalBytes || (twiceRemainder == totalBytes && hundredths % 2 == 1)) ++hundredths;
    return static_cast<double>(hundredths) / 100.0;
}

std::string GetContentDisplayName(const ContentDisplayNameParts& item) {
    // A missing name is only logged; the result then starts with the dot, as in ".mp4 (7)".
    if (!item.MediaName)
        LogHelper::LogMessage("LumUtility.GetContentDisplayName: the item " + item.MediaId.value_or("") +
                              " has no media name");
    std::string name = AsciiUpperCase(item.MediaName.value_or(""));
    if (const std::size_t cut = PrefixBytes(name, DISPLAY_NAME_LIMIT); cut != std::string::npos) {
        name.resize(cut);
        name += ".... .";
    } else {
        name += ".";
    }
    return name + item.MediaExtention.value_or("") + " (" + item.MediaId.value_or("") + ")";
}

std::string GetRandomString() {
    std::random_device source;
    // Two hexadecimal digits per byte, so 5 random bytes give the 10 characters.
    std::array<unsigned char, RANDOM_STRING_LENGTH / 2> bytes{};
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(source() & 0xFF);
    return HexText(bytes);
}

std::vector<std::string> Contains(std::span<const std::string> first, std::span<const std::string> second) {
    std::unordered_set<std::string> wanted;
    for (const std::string& text : second) wanted.insert(AsciiLowerCase(text));
    std::unordered_set<std::string> taken;
    std::vector<std::string> common;
    for (const std::string& text : first) {
        std::string key = AsciiLowerCase(text);
        // The membership test must come first, because the insert moves the key away. For first
        // {"A", "b", "a"} and second {"B", "a"} the result is {"A", "b"}.
        if (wanted.contains(key) && taken.insert(std::move(key)).second) common.push_back(text);
    }
    return common;
}

}  // namespace lumora::LumUtility
