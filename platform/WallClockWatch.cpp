/*
 * Compares how far the wall and the monotonic clock moved since the last look, and the zone's
 * offset then and now.
 */
#include "platform/WallClockWatch.h"

namespace lumora::platform {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

WallClockWatch::WallClockWatch(const Clock& clock)
    : clock_(clock), wall_(clock.UtcNow()), steady_(clock.SteadyNow()), zone_(clock.UtcOffsetAt(wall_)) {}

std::optional<ClockStep> WallClockWatch::Look() {
    clock_.ReloadZone();
    const UtcTime wall = clock_.UtcNow();
    const SteadyTime steady = clock_.SteadyNow();
    const std::chrono::seconds zone = clock_.UtcOffsetAt(wall);
    // If the steady clock advanced 60 s and the wall clock 3660 s, the wall step is 3600000 ms.
    const ClockStep step{duration_cast<milliseconds>((wall - wall_) - (steady - steady_)), zone - zone_};
    // The base moves even when nothing is reported, so small drifts do not add up over many looks.
    wall_ = wall;
    steady_ = steady;
    zone_ = zone;
    if (std::chrono::abs(step.wall) <= kTolerance && step.zone == std::chrono::seconds{0}) return std::nullopt;
    return step;
}

}  // namespace lumora::platform
