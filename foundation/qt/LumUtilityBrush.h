#pragma once

#include <QBrush>
#include <optional>
#include <string_view>

namespace lumora::LumUtility {

// A solid brush of the colour written as hexadecimal text ("#FF0000", "#80FF0000"; see
// ParseHexColor); none, with a log line, for text that is no colour.
std::optional<QBrush> GetSolidColorBrush(std::string_view hexColor);

}  // namespace lumora::LumUtility
