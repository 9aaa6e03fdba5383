#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

// How the player reads the clock and writes date-times: server time is the device's local time
// plus the stored server offset; date-times are "yyyy-MM-dd HH:mm:ss" and times of day "HH:mm:ss"
// (read also as "HH:mm"), formatted and parsed the same way whatever the process locale.
// Every operation may be called from any thread.
namespace lumora::LumExtensions {

using platform::LocalTime;

// The earliest date-time (0001-01-01 00:00:00): what a time of day that does not parse gives.
LocalTime MinimumDateTime();

// currentDateTime moved by the flat setting "ServerTimeDifferenceOffset" (milliseconds, read afresh
// on every call; absent or unreadable: no move). Throws std::out_of_range when the result would
// leave the years 1 to 9999.
LocalTime ToLumTime(LocalTime currentDateTime);

// The server-corrected now: ToLumTime of the current clock's local time.
LocalTime ServerNow();

// "yyyy-MM-dd HH:mm:ss"; milliseconds are dropped. Throws std::out_of_range outside the years 1 to 9999.
std::string ToLumDateTimeString(LocalTime dt);

// Exact parse of "yyyy-MM-dd HH:mm:ss" (every field at full width, no white space, a real calendar
// date). Throws std::invalid_argument on any other text.
LocalTime ToLumDateTime(std::string_view strDateTime);
// The same parse; none for any other text.
std::optional<LocalTime> TryToLumDateTime(std::string_view strDateTime);

// The clock time of dt as "HH:mm:ss".
std::string ToLumTimeString(LocalTime dt);

// Today's local date (the device's, not server-corrected) at the time of day in strTime: "HH:mm:ss"
// when it has more than two ":"-separated parts, else "HH:mm". MinimumDateTime() when it does not parse.
LocalTime ToDateTimeFromLumTime(std::string_view strTime);

// The instant unixTimeStamp (milliseconds since 1970-01-01 00:00:00 UTC) as a local date-time of the
// device's zone. Throws std::out_of_range outside the years 1 to 9999.
LocalTime ToDateTime(std::int64_t unixTimeStamp);

// currentDateTime plus ExponentNumber^(ExponentPower - 1) * 30 minutes.
LocalTime AddMinutesInExponentialFormat(LocalTime currentDateTime, int ExponentNumber = 2, int ExponentPower = 1);

}  // namespace lumora::LumExtensions
