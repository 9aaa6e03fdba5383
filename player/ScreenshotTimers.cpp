/*
 * Takes screenshots on three dispatcher timers: a repeating one, and two that fire once per
 * arming, around the start and the end of a layout. The ticks lead through StartCapture to
 * CaptureScreen, which decides whether to skip, grabs the window and hands encoding and writing to
 * the pool. Timers are created on first arming, and dropping one cancels its pending tick.
 * Coroutines hold a shared pointer to the object while they run, whereas timer callbacks hold a
 * weak one.
 */
#include "player/ScreenshotTimers.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityDisplay.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextFormat.h"
#include "player/App.h"
#include "player/ConfiguredInterval.h"
#include "player/ScreenshotFiles.h"

namespace lumora {

namespace {

using namespace std::chrono;
using C = LumConstants;

constexpr auto LAYOUT_START_DELAY = milliseconds{1000};
constexpr auto LAYOUT_END_AHEAD = milliseconds{1500};
constexpr auto LAYOUT_END_SHORTEST_DELAY = milliseconds{300};
constexpr const char* PERIODIC_PREFIX = "Screen-";
constexpr const char* LAYOUT_START_PREFIX = "Start_Layout_{0}_Screen-";
constexpr const char* LAYOUT_END_PREFIX = "End_Layout_{0}_Screen-";

bool IsProofOfPlaySnapshotOn() {
    return platform::ToBoolean(SettingsHelper::ReadSetting(C::SETTING_PROOF_OF_PLAY_SCREENSHOT_KEY, false));
}

std::optional<platform::Duration> IntervalOf(const std::unique_ptr<platform::DispatcherTimer>& timer) {
    if (!timer || !timer->IsEnabled()) return std::nullopt;
    return timer->Interval();
}

}  // namespace

// The timers tick on the dispatcher of the constructing thread, so the object has to be created on
// the UI thread.
ScreenshotTimers::ScreenshotTimers() : dispatcher_(platform::Dispatcher::Current()) {}

ScreenshotTimers::~ScreenshotTimers() = default;

void ScreenshotTimers::SetCurrentLayoutSource(std::function<std::int32_t()> currentLayoutId) {
    currentLayoutId_ = std::move(currentLayoutId);
}

std::unique_ptr<platform::DispatcherTimer> ScreenshotTimers::NewTimer(void (ScreenshotTimers::*tick)()) {
    auto timer = std::make_unique<platform::DispatcherTimer>(dispatcher_);
    // The object owns the timer, so a shared pointer in the callback would form a cycle and
    // neither would be freed. The locked pointer keeps the object alive until the tick method
    // returns.
    timer->Tick = [weak = weak_from_this(), tick] {
        if (const auto self = weak.lock()) ((*self).*tick)();
    };
    return timer;
}

platform::Task<void> ScreenshotTimers::SetScreenshotTimer() {
    const auto self = shared_from_this();
    const std::optional<platform::Duration> interval =
        ConfiguredInterval(C::SETTING_SCREEN_CAPTURE_INTERVAL_TIME_KEY, true);
    if (!interval) {
        StopScreenshotTimer();
        co_return;
    }
    // The timer's first tick comes only after a full interval, so this call supplies the
    // screenshot at once. It also runs when the countdown below is left as it is.
    StartCapture(PERIODIC_PREFIX);
    if (!timerScreenCapture_) timerScreenCapture_ = NewTimer(&ScreenshotTimers::TimerScreenCapture_Tick);
    // A changed interval is set and started anew. With an equal interval only a stopped timer is
    // started, so repeated configuration updates do not keep pushing the next screenshot back.
    if (timerScreenCapture_->Interval() != *interval) {
        timerScreenCapture_->SetInterval(*interval);
        timerScreenCapture_->Start();
    } else if (!timerScreenCapture_->IsEnabled()) {
        timerScreenCapture_->Start();
    }
}

void ScreenshotTimers::StopScreenshotTimer() { timerScreenCapture_.reset(); }

void ScreenshotTimers::TimerScreenCapture_Tick() { StartCapture(PERIODIC_PREFIX); }

void ScreenshotTimers::SetScreenshotTimerLayoutStart() {
    if (!IsProofOfPlaySnapshotOn()) return;
    if (!timerScreenCaptureLayoutStart_)
        timerScreenCaptureLayoutStart_ = NewTimer(&ScreenshotTimers::timerScreenCaptureLayoutStart_Tick);
    timerScreenCaptureLayoutStart_->SetInterval(LAYOUT_START_DELAY);
    timerScreenCaptureLayoutStart_->Start();
}

void ScreenshotTimers::SetScreenshotTimerLayoutEnd(const std::string& strNextLayoutChangeTime) {
    if (!IsProofOfPlaySnapshotOn()) return;
    platform::LocalTime end;
    try {
        end = LumExtensions::ToLumDateTime(strNextLayoutChangeTime);
    } catch (const std::invalid_argument&) {
        LogHelper::LogMessage("MainPage.SetScreenshotTimerLayoutEnd: the layout change time \"" +
                              strNextLayoutChangeTime + "\" does not read; no screenshot before it");
        return;
    }
    if (!timerScreenCaptureLayoutEnd_)
        timerScreenCaptureLayoutEnd_ = NewTimer(&ScreenshotTimers::timerScreenCaptureLayoutEnd_Tick);
    // Aims 1.5 s ahead of the change and never below 300 ms. With the change 10 s away the delay
    // is 8.5 s; with it 1 s away the difference is -0.5 s, so 300 ms is used.
    const platform::Duration delay =
        std::max<platform::Duration>(end - LAYOUT_END_AHEAD - LumExtensions::ServerNow(), LAYOUT_END_SHORTEST_DELAY);
    timerScreenCaptureLayoutEnd_->SetInterval(delay);
    timerScreenCaptureLayoutEnd_->Start();
}

void ScreenshotTimers::ScreenCaptureLayoutStartEndTimer() {
    timerScreenCaptureLayoutStart_.reset();
    timerScreenCaptureLayoutEnd_.reset();
}

void ScreenshotTimers::timerScreenCaptureLayoutStart_Tick() {
    LayoutTimerTick(*timerScreenCaptureLayoutStart_, LAYOUT_START_PREFIX);
}

void ScreenshotTimers::timerScreenCaptureLayoutEnd_Tick() {
    LayoutTimerTick(*timerScreenCaptureLayoutEnd_, LAYOUT_END_PREFIX);
}

// Stopping first makes the repeating timer fire once per arming; the object is kept for the next
// arming. The layout id is read at the tick, not at arming, so the name carries the layout playing
// now. Without a source the id is 0 and no screenshot is taken.
void ScreenshotTimers::LayoutTimerTick(platform::DispatcherTimer& timer, const char* prefixFormat) {
    timer.Stop();
    const std::int32_t layoutId = currentLayoutId_ ? currentLayoutId_() : 0;
    if (layoutId > 0) StartCapture(FormatText(prefixFormat, {std::to_string(layoutId)}));
}

void ScreenshotTimers::StartCapture(std::string filePrefix) {
    platform::Task<void> capture = CaptureAndLog(std::move(filePrefix));
}

// StartCapture drops the task, so nobody could receive an exception from it; it is caught and
// logged here.
platform::Task<void> ScreenshotTimers::CaptureAndLog(std::string filePrefix) {
    const auto self = shared_from_this();
    try {
        co_await CaptureScreen(std::move(filePrefix));
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "MainPage.CaptureScreen");
    }
}

platform::Task<void> ScreenshotTimers::CaptureScreen(std::string filePrefix) {
    const auto self = shared_from_this();
    // The flags are cheap and are tested first on the UI thread; the display query runs on the
    // pool so that it cannot hold up the window.
    if (App::IsAdTime() || App::IsTPATime() || !isScreenVisibile_) co_return;
    auto isDisplayConnected = [] { return LumUtility::IsOutputDisplayConnected(); };
    if (!co_await platform::RunOnPool(isDisplayConnected)) co_return;
    const std::string fileName = filePrefix + ScreenshotFiles::ServerNowForFileName() + ".png";
    const std::shared_ptr<const ScreenPicture> picture = App::GrabScreen();
    // The lambda copies the shared pointer and the name, so the picture stays alive on the pool
    // until it is written.
    auto save = [picture, fileName] { ScreenshotFiles::Save(*picture, C::SCREEN_CAPTURE_FOLDER_NAME, fileName); };
    co_await platform::RunOnPool(save);
}

std::optional<platform::Duration> ScreenshotTimers::PeriodicInterval() const { return IntervalOf(timerScreenCapture_); }
std::optional<platform::Duration> ScreenshotTimers::LayoutStartInterval() const {
    return IntervalOf(timerScreenCaptureLayoutStart_);
}
std::optional<platform::Duration> ScreenshotTimers::LayoutEndInterval() const {
    return IntervalOf(timerScreenCaptureLayoutEnd_);
}

}  // namespace lumora
