/*
 * Runs hex colour texts through the parser and compares each result with the expected alpha, red,
 * green and blue, or with no colour at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/LumUtilityColor.h"

namespace lumora {
namespace {

TEST(LumUtilityColorTest, HexTextGivesAlphaRedGreenBlue) {
    // Hash signs are dropped anywhere, six digits get alpha 255, and surplus digits are ignored:
    // 1234567 gives 12, 34, 56.
    const std::vector<std::pair<std::string, std::optional<ArgbColor>>> cases = {
        {"#FF0000", ArgbColor{255, 255, 0, 0}},
        {"FF0000", ArgbColor{255, 255, 0, 0}},
        {"#80FF0000", ArgbColor{0x80, 255, 0, 0}},
        {"#00000000", ArgbColor{0, 0, 0, 0}},
        {"#f0f0f0", ArgbColor{255, 0xF0, 0xF0, 0xF0}},
        {"#1234567", ArgbColor{255, 0x12, 0x34, 0x56}},
        {"#FF123456789", ArgbColor{0xFF, 0x12, 0x34, 0x56}},
        {"##12#34#56", ArgbColor{255, 0x12, 0x34, 0x56}},
        {"#FFF", std::nullopt},
        {"", std::nullopt},
        {"#GG0000", std::nullopt},
        {"#12 456", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(LumUtility::ParseHexColor(text), expected) << text;
}

}  // namespace
}  // namespace lumora
