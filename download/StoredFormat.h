#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Which of the two stored formats a media file has. Files from the large-file size on are stored in
// the chunked format, whole 1 MiB blocks, so their stored size is at least that size; whole-file
// encryptions of smaller files are at most that size. The one size both can have is told apart by the
// decryption state, which a chunked placement always leaves and a whole-file placement removes.
namespace lumora::LumUtility {

// Whether a file of that plain size is stored in the chunked format.
bool StoresInChunks(std::uint64_t plainSize);
// Whether the stored file of the folder "Content" is in the chunked format; none when no file is
// stored under that name (or the name would leave the folder). Blocking.
std::optional<bool> IsStoredInChunks(std::string_view fileId);

}  // namespace lumora::LumUtility
