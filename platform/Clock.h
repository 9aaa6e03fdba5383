#pragma once

#include <chrono>
#include <mutex>

namespace lumora::platform {

using UtcTime = std::chrono::system_clock::time_point;
using SteadyTime = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;
// Wall-clock time of the device's zone, without the zone.
using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;

// The one source of time of the player; tests install a manual one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual UtcTime UtcNow() const = 0;
    // Local time minus UTC at the given moment.
    virtual std::chrono::seconds UtcOffsetAt(UtcTime moment) const = 0;
    // Monotonic time that dispatcher timers count in.
    virtual SteadyTime SteadyNow() const = 0;
    // Reads the device's zone again, so that a changed zone or daylight-saving rule is seen.
    virtual void ReloadZone() const {}

    LocalTime LocalNow() const;
    LocalTime ToLocal(UtcTime moment) const;

    // The process's clock: the system clock unless a test installed another.
    static const Clock& Current();
    static void SetCurrent(const Clock* clock);
};

// Installs a clock as the current one for a scope.
class ScopedCurrentClock {
public:
    explicit ScopedCurrentClock(const Clock& clock);
    ~ScopedCurrentClock();
    ScopedCurrentClock(const ScopedCurrentClock&) = delete;
    ScopedCurrentClock& operator=(const ScopedCurrentClock&) = delete;

private:
    const Clock* previous_;
};

class SystemClock final : public Clock {
public:
    UtcTime UtcNow() const override;
    std::chrono::seconds UtcOffsetAt(UtcTime moment) const override;
    SteadyTime SteadyNow() const override;
    void ReloadZone() const override;
};

// Virtual time: wall and monotonic time move together, and only when told to; the wall clock and the
// zone can also be set on their own, as a device's clock that is stepped or given another zone.
class ManualClock final : public Clock {
public:
    ManualClock();

    UtcTime UtcNow() const override;
    std::chrono::seconds UtcOffsetAt(UtcTime moment) const override;
    SteadyTime SteadyNow() const override;

    // Sets the wall clock from a local time of the configured zone; monotonic time does not move.
    void SetLocalNow(LocalTime local);
    void SetUtcNow(UtcTime utc);
    void SetUtcOffset(std::chrono::seconds offset);
    void Advance(Duration by);
    void AdvanceSteadyTo(SteadyTime moment);

private:
    mutable std::mutex mutex_;
    UtcTime utc_;
    SteadyTime steady_;
    std::chrono::seconds offset_{0};
};

}  // namespace lumora::platform
