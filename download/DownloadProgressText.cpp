/*
 * Computes the percentage of a download and words its status line, with number formatting that
 * does not depend on the thread's rounding mode.
 */
#include "download/DownloadProgressText.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/TextFormat.h"

namespace lumora::DownloadProgressText {

namespace {

// 1025 KiB, or 1049600 bytes; that value itself already takes the MB form.
constexpr std::uint64_t kKilobyteFormLimit = 1025 * 1024;

// The value rounded to two decimals, halves to even, written without trailing zeros.
std::string TwoDecimals(double value) {
    // nearbyint follows the thread's rounding mode, so the mode is set for this one call and put
    // back. 0.125 becomes 12.5, then 12, then "0.12"; "1.50" is cut to "1.5" and "2.00" to "2".
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value * 100) / 100;
    std::fesetround(previous);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", rounded);
    std::string written = text;
    while (written.ends_with('0')) written.pop_back();
    if (written.ends_with('.')) written.pop_back();
    return written;
}

// A single-precision value as a decimal number keeps seven significant digits.
double SevenSignificantDigits(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return std::strtod(text, nullptr);
}

}  // namespace

// Dividing as doubles avoids the overflow that done * 100 could cause; the cast drops the
// fraction, so 2 of 3 bytes give 66.
std::int32_t Percentage(std::int64_t done, std::int64_t size) {
    if (size <= 0) return 0;
    return static_cast<std::int32_t>(static_cast<double>(done) / static_cast<double>(size) * 100);
}

std::string StatusText(std::int64_t downloaded, std::int64_t fileSize, std::uint64_t expectedBytes,
                       std::int32_t percentage) {
    // The expected answer picks the unit for both numbers, not the file size: a large file with
    // little left to fetch is shown in KB.
    const bool kilobytes = expectedBytes < kKilobyteFormLimit;
    const float unit = kilobytes ? 1024.0F : 1024.0F * 1024.0F;
    const float done = static_cast<float>(downloaded) / unit;
    const float size = static_cast<float>(fileSize) / unit;
    return FormatText(
        kilobytes ? "{0} KB of {1} KB downloaded - {2}% complete." : "{0} MB of {1} MB downloaded - {2}% complete.",
        {TwoDecimals(done), TwoDecimals(SevenSignificantDigits(size)), std::to_string(percentage)});
}

}  // namespace lumora::DownloadProgressText
