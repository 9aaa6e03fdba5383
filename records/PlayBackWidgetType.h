#pragma once

#include <optional>
#include <string>

namespace lumora::LumUtility {

// The widgetType of a proof-of-play row for a content kind given by its MediaContentType member name
// (case-sensitive): "ADVERTISEMENT", "CLOCK", "CALENDAR", "WEATHER" or "HDMI-IN"; none for the other
// kinds and for blank text. Text that names no kind counts as Advertisement.
std::optional<std::string> GetWidgetTypeForPlackBackReport(const std::optional<std::string>& contentType);

// Whether the kind has a widgetType.
bool IsWidgetType(const std::optional<std::string>& contentType);

}  // namespace lumora::LumUtility
