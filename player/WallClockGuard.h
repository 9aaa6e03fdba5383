#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/DispatcherTimer.h"
#include "platform/Task.h"
#include "platform/WallClockWatch.h"

namespace lumora {

// Keeps playback on server time while the device's clock is corrected under it. It looks at the
// clocks every second and before every timer tick. A step of the wall clock is logged once with its
// size and taken into the stored server offset at once, so that server time runs on without a jump;
// the server's time is then asked again, every 30 seconds until the server answers. A step, a change
// of the zone's offset, and an answer that moved server time all call the re-plan of what waits on
// wall-clock moments. UI thread; create with std::make_shared.
class WallClockGuard : public std::enable_shared_from_this<WallClockGuard> {
public:
    // renewServerTime asks the server and stores its offset; true when the server answered. It runs
    // on the pool.
    WallClockGuard(std::function<void()> replan, std::function<bool()> renewServerTime);
    ~WallClockGuard();
    WallClockGuard(const WallClockGuard&) = delete;
    WallClockGuard& operator=(const WallClockGuard&) = delete;

    void Start();
    void Stop();
    // One look at the clocks now.
    void Look();

private:
    void TakeWallStep(std::chrono::milliseconds step);
    platform::Task<void> RenewServerTime();

    std::function<void()> replan_;
    std::function<bool()> renewServerTime_;
    std::optional<platform::WallClockWatch> watch_;
    std::unique_ptr<platform::DispatcherTimer> lookTimer_;
    std::unique_ptr<platform::DispatcherTimer> renewTimer_;
    std::shared_ptr<const std::function<void()>> tickCheck_;
    bool isRenewing_ = false;
    // A step came while the server was being asked: its answer may predate the step.
    bool isRenewalStale_ = false;
};

}  // namespace lumora
