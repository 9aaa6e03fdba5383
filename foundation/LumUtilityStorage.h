#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::LumUtility {

// MD5 of the whole file, streamed, as 32 lower-case hexadecimal digits. None, with a log line
// naming fileId, when the file cannot be read.
std::optional<std::string> GetMD5HashString(const std::filesystem::path& file, std::string_view fileId);

// Free bytes (for the player) and size in bytes of the volume that holds the local folder. A failed
// query throws std::system_error.
std::uint64_t GetFreeSpace();
std::uint64_t GetTotalSpace();
// The free share of that volume in percent, to 2 places.
double GetFreeSpacePercent();

// The share of the volume, in percent, that housekeeping keeps free: below it, it cleans up.
constexpr double STORAGE_RESERVE_PERCENT = 20;

// The free and total bytes of the volume that holds the local folder, as the player sees them.
struct VolumeSpace {
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
};
// Replaces the volume query behind BytesAboveStorageReserve (tests); an empty function restores it.
void SetVolumeSpaceSource(std::function<VolumeSpace()> source);
// The bytes that can still be written before the free space of that volume falls below the reserve;
// 0 when it is below already. A failed query throws std::system_error.
std::uint64_t BytesAboveStorageReserve();
// free / total * 100, exact, rounded to 2 places with a midpoint going to the even neighbour;
// 0, with a log line, when total is 0.
double FreeSpacePercent(std::uint64_t freeBytes, std::uint64_t totalBytes);

// What the display name of a download item is made of.
struct ContentDisplayNameParts {
    std::optional<std::string> MediaName;
    std::optional<std::string> MediaExtention;
    std::optional<std::string> MediaId;
};

// The media name in upper case, cut to 35 characters followed by ".... ." when longer, else
// followed by "."; then the extension, " (", the id and ")": "SUMMER MENU.mp4 (1207)".
std::string GetContentDisplayName(const ContentDisplayNameParts& item);

// The same for any download item with the fields MediaName, MediaExtention and MediaId.
template <typename Item>
requires requires(const Item& item) {
    item.MediaName;
    item.MediaExtention;
    item.MediaId;
}
std::string GetContentDisplayName(const Item& item) {
    return GetContentDisplayName(ContentDisplayNameParts{item.MediaName, item.MediaExtention, item.MediaId});
}

// 10 lower-case hexadecimal characters of a new random GUID.
std::string GetRandomString();

// The distinct texts of first that also occur in second, in the order of first, compared
// ordinally without regard to (ASCII) letter case; the first occurrence is kept.
std::vector<std::string> Contains(std::span<const std::string> first, std::span<const std::string> second);

}  // namespace lumora::LumUtility
