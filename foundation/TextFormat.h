#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace lumora {

// Fills the numbered places "{0}", "{1}", ... of a pattern with the given texts; places without
// a text are kept as they are.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace lumora
