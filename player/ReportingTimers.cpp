/*
 * Keeps a player's reporting going during panel time: it samples status, records on/off time and
 * uploads reports, each on its own timer. InitializeReportingTimers arms the next panel-on moment
 * and then calls SetReportingTimers, which starts the other timers or, outside panel time, stops
 * them. The panel-off tick takes the set down and the panel-on tick builds it again, so these two
 * drive the cycle. Upload ticks and on/off writes do their work on the pool, and flags keep a
 * suspended coroutine from undoing a later stop. The playback and push hooks are optional and are
 * skipped while unset.
 */
#include "player/ReportingTimers.h"

#include <string>

#include "download/DownloadingHelper.h"
#include "foundation/BackgroundWork.h"
#include "foundation/Enumerations.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/SettingsHelper.h"
#include "foundation/LogHelper.h"
#include "foundation/LumExtensions.h"
#include "player/App.h"
#include "player/CleanStopRecords.h"
#include "player/ConfigurationUpdate.h"
#include "player/ConfiguredInterval.h"
#include "player/LayoutHelper.h"
#include "records/DeviceOnOffManager.h"
#include "records/DeviceStatusSamples.h"
#include "records/PanelStatusSampling.h"
#include "records/ReportUploads.h"

namespace lumora {

namespace {

using namespace std::chrono;
using C = LumConstants;
using Action = PushNotificationActionType;

// The settings key that holds an upload's interval, and whether that number is read as minutes.
struct UploadSetting {
    const char* intervalKey;
    bool inMinutes;
};

// Indexed by the numeric value of Upload, so the rows must stay in the order of that enumeration;
// a swapped row would give an upload another one's interval.
constexpr std::array<UploadSetting, 6> kUploadSettings{{
    {C::SETTING_FREQUENCY_OF_PANEL_STATUS_UPDATE_KEY, false},
    {C::SETTING_FREQUENCY_OF_SNAPSHOTS_UPDATE_KEY, false},
    {C::SETTING_ERROR_UPDATE_INTERVAL_TIME_KEY, true},
    {C::SETTING_FREQUENCY_OF_DATA_COLLECTION_UPDATE_KEY, false},
    {C::SETTING_FREQUENCY_OF_CONTENT_PLAYBACK_UPDATE_KEY, false},
    {C::SETTING_LOG_UPDATE_INTERVAL_TIME_KEY, true},
}};

void RunUpload(ReportingTimers::Upload upload) {
    switch (upload) {
        case ReportingTimers::Upload::PanelStatus: APIHelper::UploadPanelStatus(); break;
        case ReportingTimers::Upload::Snapshots: APIHelper::UploadDeviceSnapshots(); break;
        case ReportingTimers::Upload::DeviceError: APIHelper::UploadDeviceError(); break;
        case ReportingTimers::Upload::DataCollection:
            // Collects into local storage first, so that the upload that follows includes the
            // fresh data.
            APIHelper::DataCollectionIntoLocal(false, false, std::nullopt, false);
            APIHelper::UploadDataCollection();
            break;
        case ReportingTimers::Upload::ContentPlayback:
            APIHelper::UploadPlayBackMedia();
            APIHelper::UploadTPAPlayBackMedia();
            APIHelper::UploadContentPlayBackError();
            break;
        case ReportingTimers::Upload::Log: APIHelper::UploadDeviceLog(); break;
    }
}

// Catches its own exceptions because ProcessOnOffAtLoad starts it without awaiting it, so nobody
// else would log them.
platform::Task<void> ReplayOnOffPeriods() {
    try {
        co_await APIHelper::UpdateDeviceOnOffStatus();
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.ProcessOnOffAtLoad");
    }
}

}  // namespace

ReportingTimers::ReportingTimers(std::shared_ptr<ScreenshotTimers> screenshots)
    : dispatcher_(platform::Dispatcher::Current()),
      screenshots_(screenshots ? std::move(screenshots) : std::make_shared<ScreenshotTimers>()) {}

platform::Task<void> ReportingTimers::InitializeReportingTimers() {
    // Holds a reference in the coroutine frame, so the object survives the suspension even if its
    // owner lets go. The other coroutines here do the same.
    const auto self = shared_from_this();
    // Armed before the panel-time check in SetReportingTimers, so that the next start is planned
    // even when everything else is stopped.
    SetNextPanelOnTimer();
    co_await SetReportingTimers();
}

platform::Task<void> ReportingTimers::SetReportingTimers() {
    const auto self = shared_from_this();
    if (!LumUtility::IsPanelTime()) {
        co_await StopReportingTimers(true);
        co_return;
    }
    // An inactive device starts nothing new here, but timers that already run are left alone.
    if (!LumUtility::IsDeviceActive()) co_return;
    LumUtility::DoPanelOnIfNotDoneToday();
    SetPanelOffTimer();
    co_await SetOnOffTimer();
    co_await screenshots_->SetScreenshotTimer();
    SetPanelStatusCollectionTimer();
    SetPanelStatusUploadTimer();
    SetSnapshotsUploadTimer();
    SetDeviceErrorUploadTimer();
    SetDataCollectionUploadTimer();
    SetContentPlaybackUploadTimer();
    SetLogUpdateIntervalTimer();
}

// With IsAppActive true the panel-off handling runs and on/off recording ends too; with false both
// are left out and the on/off timer stays as it is. The panel-on timer is untouched in either
// case, since it has to start the next cycle.
platform::Task<void> ReportingTimers::StopReportingTimers(bool IsAppActive) {
    const auto self = shared_from_this();
    if (IsAppActive) {
        co_await LumUtility::HandlePanelOff();
    }
    StopPanelOffTimer();
    screenshots_->StopScreenshotTimer();
    StopPanelStatusCollectionTimer();
    if (IsAppActive) {
        timerOnOffCollection_.reset();
        // Tells a SetOnOffTimer call that is still waiting for its write not to create the timer
        // again.
        isOnOffTimerWanted_ = false;
    }
    for (const Upload upload : {Upload::DataCollection, Upload::PanelStatus, Upload::Snapshots, Upload::DeviceError,
                                Upload::ContentPlayback, Upload::Log})
        uploadTimers_[static_cast<std::size_t>(upload)].timer.reset();
}

void ReportingTimers::SetPanelStatusUploadTimer() { SetUploadTimer(Upload::PanelStatus); }
void ReportingTimers::SetSnapshotsUploadTimer() { SetUploadTimer(Upload::Snapshots); }
void ReportingTimers::SetDeviceErrorUploadTimer() { SetUploadTimer(Upload::DeviceError); }
void ReportingTimers::SetDataCollectionUploadTimer() { SetUploadTimer(Upload::DataCollection); }
void ReportingTimers::SetContentPlaybackUploadTimer() { SetUploadTimer(Upload::ContentPlayback); }
void ReportingTimers::SetLogUpdateIntervalTimer() { SetUploadTimer(Upload::Log); }

// Can be called again after a settings change: the timer and its handler are reused, and the
// interval is read anew each time.
void ReportingTimers::SetUploadTimer(Upload upload) {
    UploadTimer& entry = uploadTimers_[static_cast<std::size_t>(upload)];
    if (!entry.timer) {
        entry.timer = std::make_unique<platform::DispatcherTimer>(dispatcher_);
        // The object owns the timer, so a strong capture would form a cycle and keep both alive;
        // the weak one turns a late tick into a no-op.
        entry.timer->Tick = [weak = weak_from_this(), upload] {
            if (const auto self = weak.lock()) platform::Task<void> tick = self->UploadTick(upload);
        };
    }
    const UploadSetting& setting = kUploadSettings[static_cast<std::size_t>(upload)];
    const std::optional<platform::Duration> interval = ConfiguredInterval(setting.intervalKey, setting.inMinutes);
    // Without a usable interval the timer is stopped but kept, so a later call with a valid
    // setting can start it again.
    if (!interval) {
        entry.timer->Stop();
        return;
    }
    entry.timer->SetInterval(*interval);
    entry.timer->Start();
}

platform::Task<void> ReportingTimers::UploadTick(Upload upload) {
    const auto self = shared_from_this();
    UploadTimer& entry = uploadTimers_[static_cast<std::size_t>(upload)];
    // A tick that comes while the previous upload is still running is dropped, not queued. With a
    // 60 second interval and an upload of 150 seconds, the ticks at 60 and 120 seconds after its
    // start do nothing.
    if (entry.isUploading) co_return;
    entry.isUploading = true;
    // Captures just the enumeration value, so the pool thread touches no member of this object.
    auto job = [upload] { RunUpload(upload); };
    try {
        co_await platform::RunOnPool(job);
    } catch (...) {
        // Without this reset, one failed upload would block all later ticks of its kind.
        entry.isUploading = false;
        throw;
    }
    entry.isUploading = false;
}

void ReportingTimers::SetPlaybackControl(std::function<void()> cleanCurrentSchedule,
                                         std::function<platform::Task<void>()> resumePlayback) {
    cleanCurrentSchedule_ = std::move(cleanCurrentSchedule);
    resumePlayback_ = std::move(resumePlayback);
}

void ReportingTimers::SetPushChannelRenewal(std::function<platform::Task<void>()> initPushNotification) {
    initPushNotification_ = std::move(initPushNotification);
}

// Arms a one-time moment on a timer that is created on first use. The handler is set at creation
// alone, so each PanelTimeTimer must be passed the same tick on every call.
void ReportingTimers::ArmPanelTimeTimer(PanelTimeTimer& panelTimer, platform::LocalTime target,
                                        platform::Task<void> (ReportingTimers::*tick)()) {
    if (!panelTimer.timer) {
        panelTimer.timer = std::make_unique<platform::DispatcherTimer>(dispatcher_);
        panelTimer.timer->Tick = [weak = weak_from_this(), tick] {
            if (const auto self = weak.lock()) platform::Task<void> ticked = ((*self).*tick)();
        };
    }
    panelTimer.TickDateTime = target;
    // Counts from server time and adds 100 ms, so the tick falls just after the target. With a
    // target of 08:00:00 and a server time of 07:59:30 the interval is 30.1 seconds.
    panelTimer.timer->SetInterval(target + milliseconds{100} - LumExtensions::ServerNow());
    panelTimer.timer->Start();
}

void ReportingTimers::SetNextPanelOnTimer() {
    if (timerNextPanelOnTime_.timer) timerNextPanelOnTime_.timer->Stop();
    ArmPanelTimeTimer(timerNextPanelOnTime_, LumUtility::GetNextPanelOnTime(), &ReportingTimers::TimerNextPanelOnTime_Tick);
}

// Takes the earlier of the next off time and the coming midnight, the latter just when tomorrow
// counts as a weekly off day. At 10:00 on Friday with Saturday off, an off time of 02:00 on
// Saturday is brought forward to 00:00, while 22:00 on Friday stays.
void ReportingTimers::SetPanelOffTimer() {
    platform::LocalTime target = LumUtility::GetNextPanelOffTime();
    const platform::LocalTime tomorrow = LumExtensions::ServerNow() + days{1};
    if (LumUtility::CheckWeeklyOffTime(tomorrow)) {
        // Rounding tomorrow's time down to whole days gives the midnight at which that day begins.
        const platform::LocalTime midnight{floor<days>(tomorrow)};
        if (midnight < target) target = midnight;
    }
    ArmPanelTimeTimer(timerPanelOff_, target, &ReportingTimers::TimerPanelOff_Tick);
}

void ReportingTimers::StopPanelOffTimer() { timerPanelOff_.timer.reset(); }

// Keeps the planned moments and recomputes just the waiting time, which matters when server time
// has shifted. If it jumps from 21:00 to 21:10, a 22:00 target is now 50 minutes away instead of
// 60. Timers that are absent or stopped are not armed.
void ReportingTimers::ReplanPanelTimes() {
    if (timerNextPanelOnTime_.timer && timerNextPanelOnTime_.timer->IsEnabled())
        ArmPanelTimeTimer(timerNextPanelOnTime_, timerNextPanelOnTime_.TickDateTime,
                          &ReportingTimers::TimerNextPanelOnTime_Tick);
    if (timerPanelOff_.timer && timerPanelOff_.timer->IsEnabled())
        ArmPanelTimeTimer(timerPanelOff_, timerPanelOff_.TickDateTime, &ReportingTimers::TimerPanelOff_Tick);
}

// The target without the extra 100 ms, or nullopt when no panel-on timer is running.
std::optional<platform::LocalTime> ReportingTimers::NextPanelOnMoment() const {
    if (!timerNextPanelOnTime_.timer || !timerNextPanelOnTime_.timer->IsEnabled()) return std::nullopt;
    return timerNextPanelOnTime_.TickDateTime;
}

std::optional<platform::LocalTime> ReportingTimers::PanelOffMoment() const {
    if (!timerPanelOff_.timer || !timerPanelOff_.timer->IsEnabled()) return std::nullopt;
    return timerPanelOff_.TickDateTime;
}

platform::Task<void> ReportingTimers::TimerPanelOff_Tick() {
    const auto self = shared_from_this();
    // Read before the timer is dropped, so the off records carry the planned moment and not the
    // time at which the tick happened to run.
    const std::optional<platform::LocalTime> tick =
        timerPanelOff_.timer ? std::optional(timerPanelOff_.TickDateTime) : std::nullopt;
    StopPanelOffTimer();
    // Playback is cleared before the first suspension, ahead of the panel-off handling in
    // StopReportingTimers.
    if (cleanCurrentSchedule_) cleanCurrentSchedule_();
    co_await StopReportingTimers(true);
    // Started but not awaited: the next wake time is set after the two second delay whether or not
    // this has finished.
    platform::Task<bool> offRecords = HandlePendingConfigData(false, false, true, tick);
    co_await platform::Delay(dispatcher_, milliseconds{2000});
    co_await App::SetNextWakeTime();
}

platform::Task<void> ReportingTimers::TimerNextPanelOnTime_Tick() {
    const auto self = shared_from_this();
    // Saved first because InitializeReportingTimers below plans the following panel-on moment and
    // overwrites TickDateTime.
    const std::optional<platform::LocalTime> tick =
        timerNextPanelOnTime_.timer ? std::optional(timerNextPanelOnTime_.TickDateTime) : std::nullopt;
    // Dropped so that SetNextPanelOnTimer builds a new timer for the next cycle.
    timerNextPanelOnTime_.timer.reset();
    co_await InitializeReportingTimers();
    if (LumUtility::IsDeviceActive()) {
        // Runs alongside the resumed playback, which therefore does not wait for the configuration
        // update.
        platform::Task<void> onRecords = RecordPanelOnAndRefreshConfiguration(tick);
        if (resumePlayback_) co_await resumePlayback_();
    }
    // Outside the active check, so the push channel is renewed for an inactive device as well.
    if (initPushNotification_) co_await initPushNotification_();
}

platform::Task<void> ReportingTimers::RecordPanelOnAndRefreshConfiguration(std::optional<platform::LocalTime> tick) {
    const auto self = shared_from_this();
    // The panel-on moment is handled before the new configuration is fetched; a failed fetch is
    // logged and does not affect it.
    co_await HandlePendingConfigData(false, true, false, tick);
    try {
        co_await UpdateDeviceConfiguration(false);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.TimerNextPanelOnTime_Tick => UpdateConfig");
    }
}

// Closes the on/off period left from the previous run before a new one may be written. While that
// is pending, SetOnOffTimer just notes the request, and the last line here carries it out.
platform::Task<void> ReportingTimers::ProcessOnOffAtLoad() {
    const auto self = shared_from_this();
    isOnOffAtLoadPending_ = true;
    try {
        auto closeStalePeriod = [] { DeviceOnOffManager::WriteOnOfTime(false); };
        co_await platform::RunOnPool(closeStalePeriod);
        // Cleared as soon as the old period is closed, so SetOnOffTimer need not wait for the
        // playback clean-up that follows.
        isOnOffAtLoadPending_ = false;
        co_await LayoutHelper::UnscheduledOFFContentPlayBack();
        CleanStopRecords::Arm();
        platform::Task<void> replay = ReplayOnOffPeriods();
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.ProcessOnOffAtLoad");
    }
    // Needed for the path where the write above threw; otherwise the pending flag would hold back
    // on/off recording for good.
    isOnOffAtLoadPending_ = false;
    if (isOnOffTimerWanted_) co_await SetOnOffTimer();
}

platform::Task<void> ReportingTimers::SetOnOffTimer() {
    const auto self = shared_from_this();
    isOnOffTimerWanted_ = true;
    if (isOnOffAtLoadPending_) co_return;
    // Writes one entry at once, so the period does not begin a full interval late.
    co_await WriteOnOfTime(true);
    // StopReportingTimers may have run during the write; going on would bring back the timer it
    // removed.
    if (!isOnOffTimerWanted_) co_return;
    if (!timerOnOffCollection_) {
        timerOnOffCollection_ = std::make_unique<platform::DispatcherTimer>(dispatcher_);
        timerOnOffCollection_->SetInterval(seconds{C::ON_OFF_COLLECTION_INTERVAL});
        timerOnOffCollection_->Tick = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) platform::Task<void> tick = self->WriteOnOfTime(true);
        };
    }
    timerOnOffCollection_->Start();
}

// Logs standard exceptions here, so one failed write does not stop the later ticks or the caller's
// remaining setup.
platform::Task<void> ReportingTimers::WriteOnOfTime(bool isTick) {
    const auto self = shared_from_this();
    auto write = [isTick] { DeviceOnOffManager::WriteOnOfTime(isTick); };
    try {
        co_await platform::RunOnPool(write);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.WritDeviceOnOfTime");
    }
}

bool ReportingTimers::IsOnOffTimerRunning() const { return timerOnOffCollection_ && timerOnOffCollection_->IsEnabled(); }

platform::Task<void> ReportingTimers::AddDataCollectionAndUpload() {
    const auto self = shared_from_this();
    auto job = [] { RunUpload(Upload::DataCollection); };
    co_await platform::RunOnPool(job);
}

// Returns the timer stopped, with a weak capture in its handler; the caller stores it and calls
// Start.
std::unique_ptr<platform::DispatcherTimer> ReportingTimers::NewTimer(platform::Duration interval,
                                                                     void (ReportingTimers::*tick)()) {
    auto timer = std::make_unique<platform::DispatcherTimer>(dispatcher_);
    timer->SetInterval(interval);
    timer->Tick = [weak = weak_from_this(), tick] {
        if (const auto self = weak.lock()) ((*self).*tick)();
    };
    return timer;
}

void ReportingTimers::SetPanelStatusCollectionTimer() {
    if (!timerPanelStatusCollection_)
        timerPanelStatusCollection_ = NewTimer(seconds{C::PANEL_STATUS_COLLECTION_INTERVAL},
                                               &ReportingTimers::TimerPanelStatusCollection_Tick);
    timerPanelStatusCollection_->Start();
}

void ReportingTimers::StopPanelStatusCollectionTimer() {
    // A remote request to send status continuously outlives panel time, so the timer is kept while
    // the stored flag is true.
    if (platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS)))
        return;
    timerPanelStatusCollection_.reset();
}

void ReportingTimers::TimerPanelStatusCollection_Tick() { ReportingHelper::PanelStatusCollection(); }

void ReportingTimers::HandleStartSendingDeviceAndPanelStatus() {
    BackgroundWork::Start(
        [] {
            APIHelper::UploadPanelStatus();
            RunUpload(Upload::DataCollection);
        },
        "MainPage.HandleStartSendingDeviceAndPanelStatus");
    // The stored flag protects the collection timer from a panel-off stop, and the timer added
    // next limits how long that lasts.
    SettingsHelper::SaveLocalStorageValue(C::APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS, true);
    AddTimerToStopContinuousReporting(static_cast<std::int32_t>(Action::PUSH_ID_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS));
    SetPanelStatusCollectionTimer();
}

void ReportingTimers::HandleStopSendingDeviceAndPanelStatus() {
    // Must come before the stop below, because StopPanelStatusCollectionTimer returns early while
    // this flag is true.
    SettingsHelper::SaveLocalStorageValue(C::APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS, false);
    RemoveTimerToStopContinuousReporting(static_cast<std::int32_t>(Action::PUSH_ID_CLIENT_STOP_SENDING_DEVICE_AND_PANEL_STATUS));
    // During panel time collection belongs to the normal schedule, so just the continuous mode
    // ends.
    if (!LumUtility::IsPanelTime()) StopPanelStatusCollectionTimer();
}

// Opens a time window after which continuous sending ends by itself. The switch picks the member
// that holds the timer and the handler to run; other actions are ignored.
void ReportingTimers::AddTimerToStopContinuousReporting(std::int32_t pushNotificationActionType) {
    const minutes windowLength{C::PANEL_STATUS_COLLECTION_STOP_INTERVAL};
    std::unique_ptr<platform::DispatcherTimer>* timer = nullptr;
    void (ReportingTimers::*tick)() = nullptr;
    switch (static_cast<Action>(pushNotificationActionType)) {
        case Action::PUSH_ID_CLIENT_START_SENDING_DOWNLOAD_PROGRESS:
            timer = &timerToStopSendDownloadProgress_;
            tick = &ReportingTimers::TimerToStopSendDownloadProgress_Tick;
            break;
        case Action::PUSH_ID_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS:
            timer = &timerToStopSendDeviceAndPanelStatus_;
            tick = &ReportingTimers::TimerToStopSendPanelStatus_Tick;
            break;
        default: return;
    }
    if (!*timer) *timer = NewTimer(windowLength, tick);
    (*timer)->Start();
}

// Expects the STOP actions, whereas AddTimerToStopContinuousReporting expects the START ones;
// passing a START value here removes nothing.
void ReportingTimers::RemoveTimerToStopContinuousReporting(std::int32_t pushNotificationActionType) {
    switch (static_cast<Action>(pushNotificationActionType)) {
        case Action::PUSH_ID_CLIENT_STOP_SENDING_DOWNLOAD_PROGRESS: timerToStopSendDownloadProgress_.reset(); break;
        case Action::PUSH_ID_CLIENT_STOP_SENDING_DEVICE_AND_PANEL_STATUS: timerToStopSendDeviceAndPanelStatus_.reset(); break;
        default: break;
    }
}

void ReportingTimers::TimerToStopSendDownloadProgress_Tick() {
    DownloadingHelper::DownloadIntermediateProgressStop();
    // Drops the timer after its first tick, since it would otherwise keep repeating.
    RemoveTimerToStopContinuousReporting(static_cast<std::int32_t>(Action::PUSH_ID_CLIENT_STOP_SENDING_DOWNLOAD_PROGRESS));
}

void ReportingTimers::TimerToStopSendPanelStatus_Tick() { HandleStopSendingDeviceAndPanelStatus(); }

// Gives nullopt both when the timer was never created and when SetUploadTimer stopped it for lack
// of an interval.
std::optional<platform::Duration> ReportingTimers::UploadInterval(Upload upload) const {
    const UploadTimer& entry = uploadTimers_[static_cast<std::size_t>(upload)];
    if (!entry.timer || !entry.timer->IsEnabled()) return std::nullopt;
    return entry.timer->Interval();
}

bool ReportingTimers::IsPanelStatusCollectionRunning() const {
    return timerPanelStatusCollection_ && timerPanelStatusCollection_->IsEnabled();
}

bool ReportingTimers::IsStopSendDeviceAndPanelStatusRunning() const {
    return timerToStopSendDeviceAndPanelStatus_ && timerToStopSendDeviceAndPanelStatus_->IsEnabled();
}

bool ReportingTimers::IsStopSendDownloadProgressRunning() const {
    return timerToStopSendDownloadProgress_ && timerToStopSendDownloadProgress_->IsEnabled();
}

}  // namespace lumora
