#pragma once

#include <optional>

#include "platform/Clock.h"

namespace lumora {

// A timer interval from a non-editable setting in seconds or minutes: none when the value is below 1,
// absent or not a whole number; a value beyond the longest interval a timer takes is cut to it.
std::optional<platform::Duration> ConfiguredInterval(const char* intervalKey, bool inMinutes);

}  // namespace lumora
