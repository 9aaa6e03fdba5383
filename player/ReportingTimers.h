#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Dispatcher.h"
#include "platform/DispatcherTimer.h"
#include "platform/Task.h"
#include "player/ScreenshotTimers.h"

namespace lumora {

// The main page's reporting timers: the six upload timers, armed from the configuration while the
// panels are inside their on-time and the device is active, the 75-second panel-status sampling and
// the 30-minute ends of the two windows the server opens by command (device and panel status, download
// progress). A tick whose previous upload is still running is skipped. UI thread; create with
// std::make_shared.
class ReportingTimers : public std::enable_shared_from_this<ReportingTimers> {
public:
    enum class Upload { PanelStatus, Snapshots, DeviceError, DataCollection, ContentPlayback, Log };

    // The periodic screenshots run beside the reporting timers; without screenshots given, they
    // have their own.
    explicit ReportingTimers(std::shared_ptr<ScreenshotTimers> screenshots = nullptr);
    ReportingTimers(const ReportingTimers&) = delete;
    ReportingTimers& operator=(const ReportingTimers&) = delete;

    // At start-up, when the device turns active, after a configuration update and at panel-on.
    platform::Task<void> InitializeReportingTimers();
    // Arms everything that runs during panel on-time, or stops it outside.
    platform::Task<void> SetReportingTimers();
    // IsAppActive: the panels' off-time has come (switches due panels off); false when playback is
    // torn down because the device stops being active.
    platform::Task<void> StopReportingTimers(bool IsAppActive);

    void SetPanelStatusUploadTimer();
    void SetSnapshotsUploadTimer();
    void SetDeviceErrorUploadTimer();
    void SetDataCollectionUploadTimer();
    void SetContentPlaybackUploadTimer();
    void SetLogUpdateIntervalTimer();

    // Once per start, before anything plays: closes the period the previous run left open and the
    // playback rows it left open (recording the down time), then starts the replay of the on/off
    // history as samples on the pool. The heartbeat writes only after the period was closed.
    platform::Task<void> ProcessOnOffAtLoad();
    // One heartbeat write, then one every 15 seconds.
    platform::Task<void> SetOnOffTimer();
    bool IsOnOffTimerRunning() const;

    // What the panel times do to playback: clear the screen at panel-off, resume at panel-on.
    void SetPlaybackControl(std::function<void()> cleanCurrentSchedule, std::function<platform::Task<void>()> resumePlayback);
    // The push channel set up again at each panel-on.
    void SetPushChannelRenewal(std::function<platform::Task<void>()> initPushNotification);
    // The next panel-on moment (over weekly off-days), and the next panel-off moment (at the latest the
    // midnight that starts an off-day); each timer ticks 100 ms after its moment of server time.
    void SetNextPanelOnTimer();
    void SetPanelOffTimer();
    void StopPanelOffTimer();
    // The clock stepped or its zone changed: the armed panel-on and panel-off timers are armed again
    // for their moments from now; a moment that has passed ticks at once.
    void ReplanPanelTimes();
    std::optional<platform::LocalTime> NextPanelOnMoment() const;
    std::optional<platform::LocalTime> PanelOffMoment() const;

    // A new device sample for now, then the upload of the stored samples.
    platform::Task<void> AddDataCollectionAndUpload();

    void SetPanelStatusCollectionTimer();
    // Stops the sampling unless the server's status window is open.
    void StopPanelStatusCollectionTimer();

    // The server's status window (commands 25 and 26).
    void HandleStartSendingDeviceAndPanelStatus();
    void HandleStopSendingDeviceAndPanelStatus();
    // 23 and 25 (re)start the 30-minute end of their window; 24 and 26 remove it.
    void AddTimerToStopContinuousReporting(std::int32_t pushNotificationActionType);
    void RemoveTimerToStopContinuousReporting(std::int32_t pushNotificationActionType);

    // The armed interval of an upload timer; none while it is dropped or stopped.
    std::optional<platform::Duration> UploadInterval(Upload upload) const;
    bool IsPanelStatusCollectionRunning() const;
    bool IsStopSendDeviceAndPanelStatusRunning() const;
    bool IsStopSendDownloadProgressRunning() const;
    ScreenshotTimers& Screenshots() { return *screenshots_; }

private:
    struct UploadTimer {
        std::unique_ptr<platform::DispatcherTimer> timer;
        bool isUploading = false;
    };

    // A timer armed for a moment of server time, which it keeps.
    struct PanelTimeTimer {
        std::unique_ptr<platform::DispatcherTimer> timer;
        platform::LocalTime TickDateTime{};
    };

    void ArmPanelTimeTimer(PanelTimeTimer& panelTimer, platform::LocalTime target,
                           platform::Task<void> (ReportingTimers::*tick)());
    platform::Task<void> TimerNextPanelOnTime_Tick();
    platform::Task<void> TimerPanelOff_Tick();
    // The day's panel-on records, then a configuration refresh.
    platform::Task<void> RecordPanelOnAndRefreshConfiguration(std::optional<platform::LocalTime> tick);
    void SetUploadTimer(Upload upload);
    platform::Task<void> UploadTick(Upload upload);
    std::unique_ptr<platform::DispatcherTimer> NewTimer(platform::Duration interval, void (ReportingTimers::*tick)());
    void TimerToStopSendDownloadProgress_Tick();
    void TimerToStopSendPanelStatus_Tick();
    void TimerPanelStatusCollection_Tick();
    platform::Task<void> WriteOnOfTime(bool isTick);

    platform::Dispatcher& dispatcher_;
    std::array<UploadTimer, 6> uploadTimers_;
    std::unique_ptr<platform::DispatcherTimer> timerPanelStatusCollection_;
    std::unique_ptr<platform::DispatcherTimer> timerToStopSendDeviceAndPanelStatus_;
    std::unique_ptr<platform::DispatcherTimer> timerToStopSendDownloadProgress_;
    std::unique_ptr<platform::DispatcherTimer> timerOnOffCollection_;
    PanelTimeTimer timerNextPanelOnTime_;
    PanelTimeTimer timerPanelOff_;
    std::shared_ptr<ScreenshotTimers> screenshots_;
    std::function<void()> cleanCurrentSchedule_;
    std::function<platform::Task<void>()> resumePlayback_;
    std::function<platform::Task<void>()> initPushNotification_;
    // While the at-load processing has not closed the previous period, the heartbeat waits.
    bool isOnOffAtLoadPending_ = false;
    bool isOnOffTimerWanted_ = false;
};

}  // namespace lumora
