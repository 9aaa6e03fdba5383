#pragma once

#include <cstdint>
#include <string>

namespace lumora::DownloadProgressText {

// The integer part of done / size x 100; 0 while the size is unknown (0 or less).
std::int32_t Percentage(std::int64_t done, std::int64_t size);

// "{0} MB of {1} MB downloaded - {2}% complete.", or the KB form when the answer is expected to bring
// fewer than 1025 KiB: {0} the bytes stored, {1} the file size, each in KB or MB to at most two
// decimals (halves to even), {2} the percentage.
std::string StatusText(std::int64_t downloaded, std::int64_t fileSize, std::uint64_t expectedBytes,
                       std::int32_t percentage);

}  // namespace lumora::DownloadProgressText
