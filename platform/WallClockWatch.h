#pragma once

#include <chrono>
#include <optional>

#include "platform/Clock.h"

namespace lumora::platform {

// How far the device's local time moved against the monotonic clock between two looks.
struct ClockStep {
    // The wall clock (UTC) stepped: set by NTP, a real-time clock set late, an operator.
    std::chrono::milliseconds wall{0};
    // The zone's offset from UTC changed: another zone, another daylight-saving rule, or a
    // daylight-saving change.
    std::chrono::seconds zone{0};
};

// Notices a step of the wall clock against the monotonic clock larger than the tolerance, and any
// change of the zone's offset, between two looks. Both clocks are read at the same moment, so a late
// look does not count, and slewing moves the clocks apart far less than the tolerance between looks.
class WallClockWatch {
public:
    static constexpr std::chrono::milliseconds kTolerance{1500};

    explicit WallClockWatch(const Clock& clock = Clock::Current());

    // The step since the last look; none while the clocks kept together. Each look is the base of
    // the next one.
    std::optional<ClockStep> Look();

private:
    const Clock& clock_;
    UtcTime wall_;
    SteadyTime steady_;
    std::chrono::seconds zone_;
};

}  // namespace lumora::platform
