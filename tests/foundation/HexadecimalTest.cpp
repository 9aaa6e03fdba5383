/*
 * Checks hexadecimal writing, with two digits per byte in lower case by default, and the reading
 * of single digits.
 */
#include <gtest/gtest.h>

#include <array>

#include "foundation/Hexadecimal.h"

namespace lumora {
namespace {

TEST(HexadecimalTest, WritesTwoDigitsPerByteInEitherCase) {
    // 0x00 and 0x0A show that leading zeros are kept.
    const std::array<std::uint8_t, 4> bytes{0x00, 0x0A, 0xB7, 0xFF};
    EXPECT_EQ(HexText(bytes), "000ab7ff");
    EXPECT_EQ(HexText(bytes, HexCase::Upper), "000AB7FF");
    EXPECT_EQ(HexText({}), "");
}

TEST(HexadecimalTest, ReadsDigitsOfEitherCaseOnly) {
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    // Anything but a digit gives -1, including a byte above 0x7F, which may be negative as a char.
    for (const char other : {'g', 'G', ' ', '#', '\0', static_cast<char>(0xC3)}) EXPECT_EQ(HexDigitValue(other), -1);
}

}  // namespace
}  // namespace lumora
