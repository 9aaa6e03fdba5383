#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumora {

struct ArgbColor {
    std::uint8_t Alpha = 255;
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;

    bool operator==(const ArgbColor&) const = default;
};

namespace LumUtility {

// A colour from hexadecimal text: every "#" is dropped; with 8 or more characters left the first
// two are the alpha, else the alpha is 255; then red, green and blue, two digits each; anything
// after them is ignored. "#FF0000" is opaque red, "#80FF0000" half-transparent red. Text that
// cannot be read so gives none and a log line with "LumUtility.GetSolidColorBrush".
std::optional<ArgbColor> ParseHexColor(std::string_view hexColor);

}  // namespace LumUtility

}  // namespace lumora
