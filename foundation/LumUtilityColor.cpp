/*
 * Turns hexadecimal colour text into its four channels. Failures inside are thrown as exceptions
 * and caught in one place, where they become a log line and an empty result.
 */
#include "foundation/LumUtilityColor.h"

#include <stdexcept>
#include <string>

#include "foundation/Hexadecimal.h"
#include "foundation/LogHelper.h"

namespace lumora::LumUtility {

namespace {

// The byte written as two hexadecimal digits at position.
std::uint8_t ByteAt(const std::string& digits, std::size_t position) {
    const int high = HexDigitValue(digits[position]);
    const int low = HexDigitValue(digits[position + 1]);
    if (high < 0 || low < 0) throw std::invalid_argument("not hexadecimal: " + digits.substr(position, 2));
    // The first digit is the high half: "80" gives 8 * 16 + 0 = 128.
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
        // Seven digits are still read without alpha: "1234567" gives 12, 34 and 56, and the 7 is
        // ignored.
        if (digits.size() >= 8) {
            color.Alpha = ByteAt(digits, 0);
            start = 2;
        }
        // ByteAt indexes without a bounds check, so the length must be settled before the three
        // reads below.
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
