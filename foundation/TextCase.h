#pragma once

#include <string>
#include <string_view>

namespace lumora {

// ASCII letter case, the same whatever the process locale; every other byte (UTF-8 included) is kept.
std::string AsciiLowerCase(std::string_view text);
std::string AsciiUpperCase(std::string_view text);

}  // namespace lumora
