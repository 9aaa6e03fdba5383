/*
 * Checks that the ASCII case helpers change the letters A to Z alone, so digits, punctuation and
 * the UTF-8 bytes of accented letters pass through untouched.
 */
#include <gtest/gtest.h>

#include "foundation/TextCase.h"

namespace lumora {
namespace {

TEST(TextCaseTest, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(AsciiLowerCase("Ethernet 2 .MP4"), "ethernet 2 .mp4");
    EXPECT_EQ(AsciiUpperCase("hdmi-in_Stream"), "HDMI-IN_STREAM");
    EXPECT_EQ(AsciiUpperCase("\xC3\xA9t\xC3\xA9"), "\xC3\xA9T\xC3\xA9");
    EXPECT_EQ(AsciiLowerCase("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");
    EXPECT_EQ(AsciiLowerCase(""), "");
}

}  // namespace
}  // namespace lumora
