#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// Fills the numbered places "{0}", "{1}", ... of a pattern with the given texts; places without
// a text are kept as they are.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> values);

// The text with every occurrence of what replaced by with.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with);

// The text without the white space at its ends.
std::string TrimWhiteSpace(std::string_view text);

// A whole text read as a 16-bit integer (white space around it and a leading sign allowed); none
// when it is not one.
std::optional<std::int16_t> ParseInt16(std::string_view text);

}  // namespace lumora
