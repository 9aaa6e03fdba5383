#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::ContentIds {

// The whole text as a decimal 32-bit number, or none.
std::optional<std::int32_t> Parse(std::string_view text);

// The parts of a list of ids joined with ",", blank parts included ("" is one empty part).
std::vector<std::string> SplitList(std::string_view text);

}  // namespace lumora::ContentIds
