#include "foundation/LocalZone.h"

#include <algorithm>

namespace lumora::LocalZone {

namespace {

using namespace std::chrono;

seconds UtcOffsetAt(milliseconds sinceEpochUtc) {
    const auto earliest = duration_cast<milliseconds>(platform::UtcTime::min().time_since_epoch()) + days{1};
    const auto latest = duration_cast<milliseconds>(platform::UtcTime::max().time_since_epoch()) - days{1};
    const auto clamped = std::clamp(sinceEpochUtc, earliest, latest);
    return platform::Clock::Current().UtcOffsetAt(
        platform::UtcTime{duration_cast<platform::UtcTime::duration>(clamped)});
}

}  // namespace

platform::LocalTime ToLocal(milliseconds sinceEpochUtc) {
    return platform::LocalTime{sinceEpochUtc + UtcOffsetAt(sinceEpochUtc)};
}

milliseconds ToUtcSinceEpoch(platform::LocalTime local) {
    const milliseconds wall = local.time_since_epoch();
    // The offset at the wall time taken as UTC is off by at most one zone change; one more step settles it.
    const seconds guess = UtcOffsetAt(wall);
    return wall - UtcOffsetAt(wall - guess);
}

}  // namespace lumora::LocalZone
