#include "foundation/LumUtilityColor.h"

#include <stdexcept>
#include <string>

#include "foundation/LogHelper.h"

namespace lumora::LumUtility {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte written as two hexadecimal digits at position.
std::uint8_t ByteAt(const std::string& digits, std::size_t position) {
    const int high = HexDigit(digits[position]);
    const int low = HexDigit(digits[position + 1]);
    if (high < 0 || low < 0) throw std::invalid_argument("not hexadecimal: " + digits.substr(position, 2));
    return static_cast<std::uint8_t>(high * 16 + low);
}

}  // namespace

std::optional<ArgbColor> ParseHexColor(std::string_view hexColor) {
    try {
        std::string digits;
        for (const char c : hexColor)
            if (c != '#') digits += c;
        ArgbColor color;
        std::size_t start = 0;
        if (digits.size() >= 8) {
            color.Alpha = ByteAt(digits, 0);
            start = 2;
        }
        if (digits.size() < start + 6)
            throw std::invalid_argument("too short for a colour: \"" + std::string(hexColor) + "\"");
        color.Red = ByteAt(digits, start);
        color.Green = ByteAt(digits, start + 2);
        color.Blue = ByteAt(digits, start + 4);
        return color;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.GetSolidColorBrush");
        return std::nullopt;
    }
}

}  // namespace lumora::LumUtility
