/*
 * Reads content ids from text, one at a time or as a comma-separated list.
 */
#include "download/ContentIds.h"

#include <algorithm>
#include <charconv>

namespace lumora::ContentIds {

std::optional<std::int32_t> Parse(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left over means refusal: "12a" and " 12" give none, as does 2147483648, which
    // overflows; "-5" is accepted.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The equality lets "1," yield "1" and a final empty part.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace lumora::ContentIds
