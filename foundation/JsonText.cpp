/*
 * Parses JSON without exceptions and gives texts with unpaired surrogate escapes a second chance.
 * ParseOrDiscard first parses the text as it is; only on failure does WithLoneSurrogatesReplaced
 * scan it, and a changed text is parsed once more.
 */
#include "foundation/JsonText.h"

#include <cctype>
#include <optional>

namespace lumora::json {

namespace {

constexpr std::string_view kReplacement = "\\ufffd";

// The code unit of the "\uXXXX" escape starting at at, when there is one.
std::optional<unsigned> EscapedUnit(std::string_view text, std::size_t at) {
    // The length test comes first, so at may lie at or past the end, as when the caller looks
    // beyond a final escape.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (std::size_t digit = at + 2; digit < at + 6; ++digit) {
        const auto c = static_cast<unsigned char>(text[digit]);
        if (!std::isxdigit(c)) return std::nullopt;
        unit = unit * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return unit;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string WithLoneSurrogatesReplaced(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool inString = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (!inString || c != '\\') {
            if (c == '"') inString = !inString;
            result += c;
            ++at;
            continue;
        }
        const auto unit = EscapedUnit(text, at);
        if (!unit) {
            // Any other escape: the backslash and the character it escapes.
            result.append(text.substr(at, 2));
            // Skipping both characters keeps the second backslash of an escaped backslash from
            // starting a new escape.
            at += 2;
            continue;
        }
        const auto next = EscapedUnit(text, at + 6);
        if (IsHighSurrogate(*unit) && next && IsLowSurrogate(*next)) {
            result.append(text.substr(at, 12));
            at += 12;
            continue;
        }
        result.append(IsHighSurrogate(*unit) || IsLowSurrogate(*unit) ? kReplacement : text.substr(at, 6));
        at += 6;
    }
    return result;
}

Json ParseOrDiscard(const std::string& text) {
    Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) return parsed;
    const std::string repaired = WithLoneSurrogatesReplaced(text);
    // With nothing replaced, a second parse would fail the same way.
    if (repaired == text) return parsed;
    return Json::parse(repaired, nullptr, false);
}

}  // namespace lumora::json
