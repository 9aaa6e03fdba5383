/*
 * Converts local date-times to UTC milliseconds through LocalZone; the current stamp uses the
 * server-corrected clock, not the raw device time.
 */
#include "foundation/LumUtilityTime.h"

#include "foundation/LocalZone.h"
#include "foundation/LumExtensions.h"

namespace lumora::LumUtility {

std::int64_t GetCurrentUnixTimeStamp() {
    return GetUnixTimeStamp(LumExtensions::ServerNow(), true);
}

std::int64_t GetUnixTimeStamp(platform::LocalTime date, bool) { return LocalZone::ToUtcSinceEpoch(date).count(); }

}  // namespace lumora::LumUtility
