/*
 * Pins down the text helpers: filling numbered places, replacing, trimming and strict integer
 * parsing, with the odd inputs each must leave alone or refuse.
 */
#include <gtest/gtest.h>

#include "foundation/TextFormat.h"

namespace lumora {
namespace {

TEST(TextFormatTest, FillsNumberedPlacesAndKeepsTheRest) {
    EXPECT_EQ(FormatText("Layout_{0}.txt", {"12"}), "Layout_12.txt");
    EXPECT_EQ(FormatText("{1}/{0}/{1}", {"a", "b"}), "b/a/b");
    // One value is given, so {0} is filled while {2} has no value and stays as written.
    EXPECT_EQ(FormatText("push_{0}{2}", {"7"}), "push_7{2}");
    EXPECT_EQ(FormatText("{x} {} {", {"v"}), "{x} {} {");
}

TEST(TextFormatTest, ReplacesEveryOccurrence) {
    EXPECT_EQ(ReplaceAll("QPW:QPW:1", "QPW:", ""), "1");
    EXPECT_EQ(ReplaceAll("a\r\nb\r\n", "\r\n", " "), "a b ");
    // An empty search text matches nothing, so the input comes back unchanged.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(TextFormatTest, TrimsWhiteSpaceAtBothEnds) {
    EXPECT_EQ(TrimWhiteSpace(" \t QPW:1\r\n"), "QPW:1");
    EXPECT_EQ(TrimWhiteSpace("a b"), "a b");
    EXPECT_EQ(TrimWhiteSpace("  "), "");
}

TEST(TextFormatTest, ReadsOnlyWholeSixteenBitIntegers) {
    // Surrounding spaces and one sign are accepted, but 32768 is one past the largest value and
    // gives nothing.
    const struct {
        const char* text;
        std::optional<std::int16_t> expected;
    } cases[] = {
        {"1", 1},         {" 0 ", 0},         {"+7", 7},   {"-3", -3},          {"32767", 32767},
        {"32768", {}},    {"", {}},           {"1a", {}},  {"+-1", {}},         {"QPW:1", {}},
        {"2.0", {}},      {"\x02" "1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInt16(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace lumora
