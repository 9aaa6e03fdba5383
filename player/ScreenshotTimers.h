#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Dispatcher.h"
#include "platform/DispatcherTimer.h"
#include "platform/Task.h"

namespace lumora {

// The main page's screenshots into "ScreenCapture": periodic ones at the configured interval in
// minutes ("screenCaptureIntervalTime"; each arming also takes one at once), and, when
// "proofOfPlaySnapshot" is on, one 1000 ms after a layout is on screen and one 1.5 s before the next
// layout change (at least 300 ms after arming). A screenshot is skipped while an advertisement or a
// third-party app has the screen, while the window is hidden or when no display is connected. The
// window is grabbed on the UI thread; the picture is encoded and written on the pool. The snapshot
// upload timer sends the files. UI thread; create with std::make_shared.
class ScreenshotTimers : public std::enable_shared_from_this<ScreenshotTimers> {
public:
    ScreenshotTimers();
    ~ScreenshotTimers();
    ScreenshotTimers(const ScreenshotTimers&) = delete;
    ScreenshotTimers& operator=(const ScreenshotTimers&) = delete;

    // Arms the periodic screenshots from the configuration, or stops them when it has no positive
    // interval. Re-arming with an unchanged interval keeps the running countdown.
    platform::Task<void> SetScreenshotTimer();
    // Stops and drops the periodic timer.
    void StopScreenshotTimer();
    void SetScreenshotTimerLayoutStart();
    // strNextLayoutChangeTime: "yyyy-MM-dd HH:mm:ss", server time.
    void SetScreenshotTimerLayoutEnd(const std::string& strNextLayoutChangeTime);
    // Stops and drops both layout timers.
    void ScreenCaptureLayoutStartEndTimer();
    // One screenshot named filePrefix + server now ("yyyy_MM_dd HH_mm_ss") + ".png", unless skipped.
    // Failures reach the caller.
    platform::Task<void> CaptureScreen(std::string filePrefix);

    // The id of the layout the schedule plays now (0 for none); proof-of-play screenshots need a
    // positive one.
    void SetCurrentLayoutSource(std::function<std::int32_t()> currentLayoutId);
    void SetScreenVisible(bool visible) { isScreenVisibile_ = visible; }
    bool isScreenVisibile() const { return isScreenVisibile_; }

    // The armed intervals; none while a timer is dropped or stopped.
    std::optional<platform::Duration> PeriodicInterval() const;
    std::optional<platform::Duration> LayoutStartInterval() const;
    std::optional<platform::Duration> LayoutEndInterval() const;

private:
    // Takes the screenshot without anyone waiting; a failure is logged.
    void StartCapture(std::string filePrefix);
    platform::Task<void> CaptureAndLog(std::string filePrefix);
    // The tick of a layout timer: stops it and takes the screenshot of the layout playing now.
    void LayoutTimerTick(platform::DispatcherTimer& timer, const char* prefixFormat);
    std::unique_ptr<platform::DispatcherTimer> NewTimer(void (ScreenshotTimers::*tick)());
    void TimerScreenCapture_Tick();
    void timerScreenCaptureLayoutStart_Tick();
    void timerScreenCaptureLayoutEnd_Tick();

    platform::Dispatcher& dispatcher_;
    std::unique_ptr<platform::DispatcherTimer> timerScreenCapture_;
    std::unique_ptr<platform::DispatcherTimer> timerScreenCaptureLayoutStart_;
    std::unique_ptr<platform::DispatcherTimer> timerScreenCaptureLayoutEnd_;
    std::function<std::int32_t()> currentLayoutId_;
    bool isScreenVisibile_ = true;
};

}  // namespace lumora
