/*
 * Text helpers that work byte by byte and return new strings. FormatText and ReplaceAll copy in
 * one pass from left to right, so inserted text is never searched again. ParseInt16 trims with
 * TrimWhiteSpace first and reports bad input as no value.
 */
#include "foundation/TextFormat.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace lumora {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> values) {
    const std::vector<std::string_view> texts(values);
    std::string result;
    result.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            const auto close = pattern.find('}', i);
            if (close != std::string_view::npos && close > i + 1) {
                std::size_t index = 0;
                bool numeric = true;
                for (std::size_t j = i + 1; j < close; ++j) {
                    if (pattern[j] < '0' || pattern[j] > '9') {
                        numeric = false;
                        break;
                    }
                    index = index * 10 + static_cast<std::size_t>(pattern[j] - '0');
                }
                // Otherwise only the brace itself is copied and the scan goes on right behind it,
                // so "{a{0}" still has its "{0}" filled.
                if (numeric && index < texts.size()) {
                    result += texts[index];
                    // The loop's own increment then steps past the closing brace.
                    i = close;
                    continue;
                }
            }
        }
        result += pattern[i];
    }
    return result;
}

std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
    // An empty search text would be found at start again and again, and the loop would never end.
    if (what.empty()) return std::string(text);
    std::string result;
    std::size_t start = 0;
    for (std::size_t found = text.find(what); found != std::string_view::npos; found = text.find(what, start)) {
        result.append(text.substr(start, found - start));
        result.append(with);
        start = found + what.size();
    }
    result.append(text.substr(start));
    return result;
}

std::string TrimWhiteSpace(std::string_view text) {
    // isspace is undefined for negative values, which bytes above 0x7F can have as plain char.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::optional<std::int16_t> ParseInt16(std::string_view text) {
    const std::string trimmed = TrimWhiteSpace(text);
    std::string_view digits = trimmed;
    const bool signedPlus = !digits.empty() && digits.front() == '+';
    if (signedPlus) digits.remove_prefix(1);
    // from_chars accepts a minus but no plus, so the plus is removed by hand; without this check
    // "+-5" would pass as -5.
    if (digits.empty() || (signedPlus && (digits.front() == '+' || digits.front() == '-'))) return std::nullopt;
    std::int16_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Both tests are needed: "40000" is out of range, while "12a" parses but stops early.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace lumora
