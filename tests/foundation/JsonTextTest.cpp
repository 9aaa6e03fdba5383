/*
 * Checks the repair of unpaired surrogate escapes in JSON text, and the parser that accepts such
 * text yet still discards malformed input.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/JsonText.h"

namespace lumora {
namespace {

TEST(JsonTextTest, OnlyLoneSurrogateEscapesInStringsAreReplaced) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Valid pairs stay as they are, and so does an escaped backslash followed by "ud83d", which is
    // no escape. Truncated input keeps its truncation.
    const Case cases[] = {
        {R"({"a":"\ud83d"})", R"({"a":"\ufffd"})"},
        {R"({"a":"x\uDC4By"})", R"({"a":"x\ufffdy"})"},
        {R"({"a":"\ud83d\ud83d\udc4b"})", R"({"a":"\ufffd\ud83d\udc4b"})"},
        {R"({"a":"\ud83d\udc4b \u00e9 \n"})", R"({"a":"\ud83d\udc4b \u00e9 \n"})"},
        {R"({"a":"\\ud83d"})", R"({"a":"\\ud83d"})"},
        {R"({"\ud83d":1})", R"({"\ufffd":1})"},
        {R"({"a":"\ud83d)", R"({"a":"\ufffd)"},
        {R"({"a":"\ud8)", R"({"a":"\ud8)"},
        {R"({"a":"tail\)", R"({"a":"tail\)"},
        {"", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(json::WithLoneSurrogatesReplaced(test.text), test.expected);
    }
}

TEST(JsonTextTest, ParsingReadsLoneSurrogatesAndStillRefusesMalformedText) {
    // The expected bytes are U+FFFD in UTF-8.
    EXPECT_EQ(json::ParseOrDiscard(R"({"a":["\ud83d!"]})")["a"][0], "\xEF\xBF\xBD!");
    // The explicit length 9 keeps the embedded NUL, where a C string would end.
    for (const std::string& text : {std::string(), std::string("{"), std::string("{\"a\":\"\0\"}", 9),
                                   std::string(R"({"a":"\ud83d)"), std::string("\xFF\xFE")}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(json::ParseOrDiscard(text).is_discarded());
    }
}

}  // namespace
}  // namespace lumora
