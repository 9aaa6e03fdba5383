#pragma once

#include <cstdint>

#include "platform/Clock.h"

// Unix time stamps of the player: milliseconds since 1970-01-01 00:00:00 UTC.
namespace lumora::LumUtility {

// The server-corrected current time (LumExtensions::ToLumTime of the local now) as a Unix time stamp.
std::int64_t GetCurrentUnixTimeStamp();

// The instant a local date-time names, in the device's zone, as a Unix time stamp. The local time is
// converted to UTC whether or not convertToUniversal is set; both paths give the same number.
std::int64_t GetUnixTimeStamp(platform::LocalTime date, bool convertToUniversal);

}  // namespace lumora::LumUtility
