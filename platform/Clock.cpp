/*
 * Supplies wall, local and monotonic time through one replaceable process-wide clock. Callers
 * reach it through Clock::Current, and local time is derived from whatever UTC time and offset
 * that clock reports. The global pointer does not own its clock, so an installed clock must
 * outlive its installation.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace lumora::platform {

namespace {
const SystemClock systemClock;
std::atomic<const Clock*> currentClock{&systemClock};
}  // namespace

const Clock& Clock::Current() { return *currentClock.load(); }

// Null brings back the system clock, so Current has a clock to return.
void Clock::SetCurrent(const Clock* clock) { currentClock.store(clock != nullptr ? clock : &systemClock); }

ScopedCurrentClock::ScopedCurrentClock(const Clock& clock) : previous_(currentClock.exchange(&clock)) {}

// Restores whatever was current before, so nested scopes must end in reverse order.
ScopedCurrentClock::~ScopedCurrentClock() { currentClock.store(previous_); }

LocalTime Clock::LocalNow() const { return ToLocal(UtcNow()); }

LocalTime Clock::ToLocal(UtcTime moment) const {
    // floor rounds towards the past on both sides of 1970: 12:00:00.0009 UTC with an offset of
    // 3600 s becomes 13:00:00.000 local.
    const auto since = std::chrono::floor<std::chrono::milliseconds>(moment.time_since_epoch());
    return LocalTime{since + UtcOffsetAt(moment)};
}

UtcTime SystemClock::UtcNow() const { return std::chrono::system_clock::now(); }

// The offset is looked up for the given moment, not for now, so a summer date gets its
// daylight-saving offset even when asked in winter.
std::chrono::seconds SystemClock::UtcOffsetAt(UtcTime moment) const {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    return std::chrono::seconds{local.tm_gmtoff};
}

SteadyTime SystemClock::SteadyNow() const { return std::chrono::steady_clock::now(); }

// The C library reads the zone once; tzset reads it again when TZ or the zone file changed.
void SystemClock::ReloadZone() const { tzset(); }

ManualClock::ManualClock()
    : utc_(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}),
      steady_(std::chrono::hours{24}) {}

UtcTime ManualClock::UtcNow() const {
    std::lock_guard lock(mutex_);
    return utc_;
}

std::chrono::seconds ManualClock::UtcOffsetAt(UtcTime) const {
    std::lock_guard lock(mutex_);
    return offset_;
}

SteadyTime ManualClock::SteadyNow() const {
    std::lock_guard lock(mutex_);
    return steady_;
}

void ManualClock::SetLocalNow(LocalTime local) {
    std::lock_guard lock(mutex_);
    // The inverse of ToLocal: with an offset of 7200 s, 10:00 local is stored as 08:00 UTC.
    utc_ = UtcTime{local.time_since_epoch() - offset_};
}

void ManualClock::SetUtcNow(UtcTime utc) {
    std::lock_guard lock(mutex_);
    utc_ = utc;
}

void ManualClock::SetUtcOffset(std::chrono::seconds offset) {
    std::lock_guard lock(mutex_);
    // UTC stays put, so a new offset shifts the local time, as a change of zone does.
    offset_ = offset;
}

void ManualClock::Advance(Duration by) {
    std::lock_guard lock(mutex_);
    utc_ += std::chrono::duration_cast<UtcTime::duration>(by);
    steady_ += by;
}

void ManualClock::AdvanceSteadyTo(SteadyTime moment) {
    std::lock_guard lock(mutex_);
    // Monotonic time must not run backwards, so a moment already reached changes neither clock.
    if (moment <= steady_) return;
    utc_ += std::chrono::duration_cast<UtcTime::duration>(moment - steady_);
    steady_ = moment;
}

}  // namespace lumora::platform
