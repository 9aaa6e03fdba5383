/*
 * Runs the life of the player's page, from start-up through active and inactive modes to the
 * return to onboarding. The constructor wires the schedule machine, reporting timers, screenshots
 * and sync together with callbacks; OnNavigatedTo and OnNavigatedFrom add and remove the event
 * subscriptions, and Page_Loaded performs the ordered start. Hub events about authentication,
 * onboarding and offline imports go through PostToPage to the UI thread, where a coroutine holding
 * its own shared pointer does the work. Two flags, isRemovedDevice_ and isLeavingPage_, tell the
 * sync to stop while such a coroutine is still waiting.
 */
#include "player/MainPageLogic.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <strings.h>

#include "control/AppUpgradePackage.h"
#include "control/TPAPackages.h"
#include "download/DownloadingHelper.h"
#include "foundation/Enumerations.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityPages.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/LumUtilitySyncState.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "player/App.h"
#include "player/ConfigurationUpdate.h"
#include "player/LayoutHelper.h"
#include "records/LumUtilityReporting.h"
#include "records/OldReportBacklogs.h"
#include "server/ServerTimeOffset.h"

namespace lumora {
namespace {

using C = LumConstants;

// Arrives in the same UnauthorizedCode field as the error codes and means the opposite: the device
// may play.
constexpr std::int32_t ACTIVE_CODE = 200;
constexpr std::int32_t ACTION_ENABLE = 12;
constexpr std::int32_t ACTION_REMOVE = 6;
// How long HOLD_ONBOARDING stays set after the move to the onboarding page: 1000 ms, one second.
constexpr auto ONBOARDING_HOLD_TIME = std::chrono::milliseconds{1000};

constexpr const char* PACKAGED_BACKGROUND_IMAGE = "ms-appx:///Assets/DefaultVeltrix.jpg";

// The bytes of the image file in the local folder; none when it is missing or empty.
std::optional<std::vector<unsigned char>> ReadStoredImage(const std::string& name) {
    const std::filesystem::path file = LumUtility::LocalFolder() / name;
    // The error_code overloads make a missing file an ordinary false instead of an exception.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || std::filesystem::file_size(file, error) == 0) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // The iterators read the buffer directly and leave the stream's state alone, so a failure seen
    // here comes from opening the file. It throws, so the caller does not take the image for a
    // missing one.
    if (!stream && !stream.eof()) throw std::runtime_error("cannot read " + file.string());
    return bytes;
}

// A schedule timer that runs is playing already: the layout on screen stays as it is.
platform::Task<void> ResumePlaybackAtPanelOn(std::shared_ptr<LayoutScheduleMachine> schedule) {
    // A null schedule means the machine is already gone; there is nothing to resume then.
    if (schedule && !schedule->layoutScheduleTimer()) co_await schedule->SetLayoutScheduleTimer();
}

// The page's host of the schedule, with the layout screenshots taken by the page itself.
class ScreenshotScheduleHost final : public ILayoutScheduleHost {
public:
    // A null host is replaced by a plain ILayoutScheduleHost, so the forwarding methods need no
    // null check.
    ScreenshotScheduleHost(std::shared_ptr<ILayoutScheduleHost> host, std::shared_ptr<ScreenshotTimers> screenshots)
        : host_(host ? std::move(host) : std::make_shared<ILayoutScheduleHost>()), screenshots_(std::move(screenshots)) {}

    bool IsFullScreenMode() override { return host_->IsFullScreenMode(); }
    void TryEnterFullScreenMode() override { host_->TryEnterFullScreenMode(); }
    void ExitFullScreenMode() override { host_->ExitFullScreenMode(); }
    platform::Task<void> RestoreLum() override { return host_->RestoreLum(); }
    void SetIsAdTime(bool isAdTime) override { host_->SetIsAdTime(isAdTime); }
    // This and the next two overrides call the page's own timers first and then the wrapped host;
    // the remaining methods only forward.
    void ScreenCaptureLayoutStartEndTimer() override {
        screenshots_->ScreenCaptureLayoutStartEndTimer();
        host_->ScreenCaptureLayoutStartEndTimer();
    }
    void SetScreenshotTimerLayoutEnd(const std::string& boundary) override {
        screenshots_->SetScreenshotTimerLayoutEnd(boundary);
        host_->SetScreenshotTimerLayoutEnd(boundary);
    }
    void SetScreenshotTimerLayoutStart() override {
        screenshots_->SetScreenshotTimerLayoutStart();
        host_->SetScreenshotTimerLayoutStart();
    }
    void CleanDecryptedFiles() override { host_->CleanDecryptedFiles(); }

private:
    std::shared_ptr<ILayoutScheduleHost> host_;
    std::shared_ptr<ScreenshotTimers> screenshots_;
};

// Takes the page weakly so that the stored renewal callback does not keep it alive; once locked,
// the page stays alive until the set-up has finished.
platform::Task<void> InitPushNotificationOf(std::weak_ptr<MainPageLogic> page) {
    if (const auto self = page.lock()) co_await self->InitPushNotification();
}

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
    const std::size_t length = std::char_traits<char>::length(prefix);
    return text.size() >= length && ::strncasecmp(text.c_str(), prefix, length) == 0;
}

}  // namespace

// Members are initialised in the order the header declares them, not in the order written here.
// screenshots_ must stay declared before scheduleMachine_ and reporting_, and those two before
// sync_, because each is passed on to the later ones. The stop check given to sync_ reads both
// flags at the time of the call, so a flag set during a running sync is seen.
MainPageLogic::MainPageLogic(std::shared_ptr<IContainerView> grdMain, std::shared_ptr<IMainPageHost> host,
                             std::shared_ptr<ILayoutScheduleHost> scheduleHost)
    : dispatcher_(platform::Dispatcher::Current()),
      grdMain_(grdMain),
      host_(std::move(host)),
      screenshots_(std::make_shared<ScreenshotTimers>()),
      scheduleMachine_(std::make_shared<LayoutScheduleMachine>(
          std::move(grdMain), std::make_shared<ScreenshotScheduleHost>(std::move(scheduleHost), screenshots_))),
      reporting_(std::make_shared<ReportingTimers>(screenshots_)),
      sync_(std::make_shared<SyncOrchestrator>(
          scheduleMachine_, [this] { return isRemovedDevice_ || isLeavingPage_; },
          [weak = std::weak_ptr<ReportingTimers>(reporting_)] {
              if (const auto reporting = weak.lock())
                  reporting->RemoveTimerToStopContinuousReporting(
                      static_cast<std::int32_t>(PushNotificationActionType::PUSH_ID_CLIENT_STOP_SENDING_DOWNLOAD_PROGRESS));
          })) {
    // Held weakly on purpose: the machine is given a host that owns screenshots_, so a strong
    // pointer stored in screenshots_ could close a cycle.
    const std::weak_ptr<LayoutScheduleMachine> machine = scheduleMachine_;
    screenshots_->SetCurrentLayoutSource([machine] {
        const auto schedule = machine.lock();
        // The layout id is 0 when no layout is current or the machine is gone.
        return schedule && schedule->currentLayout() ? schedule->currentLayout()->layoutId : 0;
    });
    // The first callback clears the schedule, the second starts it again unless its timer is
    // already running.
    reporting_->SetPlaybackControl(
        [machine] {
            if (const auto schedule = machine.lock()) schedule->CleanCurrentSchedule();
        },
        [machine] { return ResumePlaybackAtPanelOn(machine.lock()); });
    settingsViewModel_ = IPageViewModel::Create();
    // After a step of the wall clock the panel times are planned again first, then the schedule.
    // Both are held weakly, so the guard does not prolong their lives.
    clockGuard_ = std::make_shared<WallClockGuard>(
        [machine, reporting = std::weak_ptr<ReportingTimers>(reporting_)] {
            if (const auto timers = reporting.lock()) timers->ReplanPanelTimes();
            if (const auto schedule = machine.lock()) schedule->ReplanAfterClockStep();
        },
        &APIHelper::RenewServerTimeOffset);
    SubscribeToOfflineImport();
}

// OnNavigatedFrom may have run already; its repeated part is guarded. The two timers stay null
// until they are first needed.
MainPageLogic::~MainPageLogic() {
    OnNavigatedFrom();
    for (const auto& timer : {timerRabbitRecheck_, timerPushRegistration_}) {
        if (timer) timer->Stop();
    }
    // This subscription survives leaving the page, so it is removed here and not in
    // OnNavigatedFrom.
    if (networkSubscription_) NetworkUtility::NetworkStatusChanged().Remove(*networkSubscription_);
}

void MainPageLogic::OnNavigatedTo() {
    LumUtility::IsOnBoardingPage = false;
    host_->SetDisplayRequestActive(true);
    clockGuard_->Start();
    SubscribeToCommandChannels();
    // Adds the handler again after an earlier OnNavigatedFrom dropped it; on the first visit the
    // constructor's one is still in place.
    SubscribeToOfflineImport();
    // A second call without leaving in between ends here, otherwise each hub event would be
    // handled twice.
    if (!subscriptions_.empty()) return;
    const std::weak_ptr<MainPageLogic> weak = weak_from_this();
    reporting_->SetPushChannelRenewal([weak] { return InitPushNotificationOf(weak); });
    // The order of these four additions is fixed: OnNavigatedFrom removes them by index, 0 to 3.
    // The handlers hold the page weakly, so the hub does not keep it alive.
    subscriptions_.push_back(LumEventListner::AuthenticationStatusChanged().Add([weak](const UnauthorizedEventArgs& e) {
        if (const auto self = weak.lock()) self->LumEventListner_AuthenticationStatusChanged(e);
    }));
    subscriptions_.push_back(LumEventListner::DownloadingBatchCancelled().Add([weak] {
        if (const auto self = weak.lock()) self->sync_->LumEventListner_DownloadingBatchCancelled();
    }));
    subscriptions_.push_back(LumEventListner::OnboardingCustomerChanged().Add([weak] {
        if (const auto self = weak.lock()) self->LumEventListner_OnboardingCustomerChanged();
    }));
    subscriptions_.push_back(LumEventListner::LocalServerIPChanged().Add([weak] {
        if (const auto self = weak.lock()) self->LumEventListner_LocalServerIPChanged();
    }));
    if (settingsViewModel_) {
        settingsViewModel_->SetCurrentPage(weak);
        settingsViewModel_->StartWatcher();
    }
}

void MainPageLogic::OnNavigatedFrom() {
    UnsubscribeFromCommandChannels();
    clockGuard_->Stop();
    screenshots_->StopScreenshotTimer();
    // Comes before the check below because the constructor subscribes too: a page that was never
    // shown still has this handler to remove.
    if (offlineDataSubscription_) IPageViewModel::OfflineDataLoaded().Remove(*offlineDataSubscription_);
    offlineDataSubscription_.reset();
    // Empty means the page was not shown or has been left already, so the display request is
    // released only once per visit.
    if (subscriptions_.empty()) return;
    host_->SetDisplayRequestActive(false);
    LumEventListner::AuthenticationStatusChanged().Remove(subscriptions_[0]);
    LumEventListner::DownloadingBatchCancelled().Remove(subscriptions_[1]);
    LumEventListner::OnboardingCustomerChanged().Remove(subscriptions_[2]);
    LumEventListner::LocalServerIPChanged().Remove(subscriptions_[3]);
    subscriptions_.clear();
}

platform::Task<void> MainPageLogic::Page_Loaded() {
    const auto self = shared_from_this();
    constexpr const char* caller = "MainPage.Loaded";
    try {
        // The time serves as this load's mark: it is stored now and compared after the delay
        // below.
        const platform::LocalTime loadTime = LumExtensions::ToLumTime(platform::Clock::Current().LocalNow());
        SettingsHelper::SaveLocalStorageValue(C::SETTING_MAINPAGE_LOAD_TIME, LumExtensions::ToLumDateTimeString(loadTime));
        const bool newOnboarding = LumUtility::IsNewOnBoarding();
        // A restart plays the stored schedule at once, once the previous run's open records are closed;
        // the sync below restarts it on the fresh one.
        if (!newOnboarding && LumUtility::IsDeviceActive()) {
            co_await reporting_->ProcessOnOffAtLoad();
            co_await scheduleMachine_->SetLayoutScheduleTimer();
        }
        auto getServerTimeOffset = [] { APIHelper::GetServerTimeOffset(); };
        if (newOnboarding) {
            co_await platform::RunOnPool(getServerTimeOffset);
            SyncOrchestrator::AddDeviceAndPanelStatusAfterOnboard();
        } else {
            co_await platform::Delay(std::chrono::milliseconds{C::MAIN_PAGE_POST_LOAD_DELAY});
            const std::string mark = platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_MAINPAGE_LOAD_TIME));
            // A newer mark means the page was loaded again during the delay, and that later load
            // carries on instead. With loads at 10:00:00 and 10:00:02, the first reads 10:00:02
            // after its delay and stops.
            if (LumExtensions::ToLumDateTime(mark) > loadTime) co_return;
            co_await platform::RunOnPool(getServerTimeOffset);
            HandlePendingConfigData(false, false, false, std::nullopt, false);
        }
        // Clears what an earlier ResetApp set; while it is true the sync's stop check answers yes.
        isRemovedDevice_ = false;
        APIHelper::CleanOldReporting();
        host_->RequestLocationAccess();
        co_await App::SetTaskSchedule();
        LumUtility::StartCursorVisibilityTimer();
        // Page_Loaded can run more than once, but the network handler is added only the first
        // time. It holds the sync weakly and does not refer to the page.
        if (!networkSubscription_) {
            networkSubscription_ = NetworkUtility::NetworkStatusChanged().Add([weak = std::weak_ptr<SyncOrchestrator>(sync_)] {
                if (const auto sync = weak.lock()) sync->NetworkInformation_NetworkStatusChanged();
            });
        }
        // With isPush false the reload causes no resync of its own; the sync further down does
        // that work.
        co_await UpdateConfig(false, newOnboarding);
        co_await InitPushNotification();
        StartRabbitMQCommunication();
        // Events are handled during the awaits above, so the device may have been removed or
        // deactivated since the start. Checking here keeps the sync and the reporting timers from
        // starting for it.
        if (isRemovedDevice_ || !LumUtility::IsDeviceActive()) co_return;
        co_await sync_->SetLayoutTimerAfterSync(LumUtility::IsFullSyncNeeded());
        SyncOrchestrator::ReportLinkedLocalServer();
        SettingsHelper::SaveLocalStorageValue(C::APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS, false);
        co_await reporting_->InitializeReportingTimers();
        auto getLatestAppPackage = [] { APIHelper::GetLatestAppPackage(); };
        co_await platform::RunOnPool(getLatestAppPackage);
        APIHelper::GetAndSaveTPAPackage();
        platform::Task<void> copyHtml = SyncOrchestrator::CopyHtmlContentToLocalFolder();
        // Stands last, so a start that ended early or failed leaves the onboarding status as it
        // was.
        LumUtility::ClearOnboardLoadStatus();
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, caller);
    }
}

platform::Task<void> MainPageLogic::SetDefaultBackgroundImage() {
    const auto self = shared_from_this();
    try {
        const std::string name = host_->IsLandScapeMode() ? "DefaultVeltrix.jpg" : "DefaultVeltrixPortrait.jpg";
        auto readStoredImage = [name] { return ReadStoredImage(name); };
        // The file is read off the UI thread, and the image is set after the await. If reading
        // throws, neither call below is reached and the present background stays.
        std::optional<std::vector<unsigned char>> bytes = co_await platform::RunOnPool(readStoredImage);
        if (bytes) {
            grdMain_->SetBackgroundImage(ViewImage{std::move(*bytes), {}, ImageStretch::Fill, true}, 1.0);
        } else {
            // One packaged picture serves both orientations, hence UniformToFill, which keeps its
            // proportions where Fill would distort it.
            grdMain_->SetBackgroundImage(ViewImage{{}, PACKAGED_BACKGROUND_IMAGE, ImageStretch::UniformToFill, true},
                                         1.0);
        }
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.SetDefaultBackgroundImage");
    }
}

platform::Task<void> MainPageLogic::SwitchToActiveMode() {
    const auto self = shared_from_this();
    // Stored before the panel time check, so the device counts as active even when nothing is to
    // be played yet.
    SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, false);
    // Outside the panel hours neither the sync nor the reporting timers are started from here.
    if (!LumUtility::IsPanelTime()) co_return;
    co_await sync_->SetLayoutTimerAfterSync(LumUtility::IsFullSyncNeeded());
    co_await reporting_->InitializeReportingTimers();
    HandlePendingConfigData(false, false, false, std::nullopt, false);
}

// Goes from the outside in: the stored flag and the download cancellation come first, then the
// schedule and the timers stop, and only then is the stored ad schedule deleted, when the page no
// longer plays from it.
platform::Task<void> MainPageLogic::SwitchToInactiveMode() {
    const auto self = shared_from_this();
    SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, true);
    DownloadingHelper::IsCancelDownloadRequested = true;
    co_await CleanCurrentScheduleAndStopReporting();
    auto deleteAdSchedule = [] { return LumUtility::DeleteZevazScheduleWithRetry(); };
    co_await platform::RunOnPool(deleteAdSchedule);
    LayoutHelper::UpdateEndingPlayBackLayout(std::nullopt, std::nullopt, false);
}

// Failures are logged and not passed on, so that callers go on with their own clearing. It takes
// no shared pointer to the page itself; SwitchToInactiveMode and StopAppActivity hold one across
// the call.
platform::Task<void> MainPageLogic::CleanCurrentScheduleAndStopReporting() {
    try {
        scheduleMachine_->CleanCurrentSchedule();
        co_await reporting_->StopReportingTimers(false);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.CleanCurrentScheduleAndStopReporting");
    }
}

// Stops the same activity as the inactive mode but leaves APP_NOT_ACTIVE unchanged, since its
// callers go on to CleanApp.
platform::Task<void> MainPageLogic::StopAppActivity() {
    const auto self = shared_from_this();
    DownloadingHelper::IsCancelDownloadRequested = true;
    co_await CleanCurrentScheduleAndStopReporting();
}

platform::Task<void> MainPageLogic::ResetApp() {
    const auto self = shared_from_this();
    // Set before the first await, so a running sync or a waiting Page_Loaded sees the removal
    // while the rest is being stopped.
    isRemovedDevice_ = true;
    co_await StopAppActivity();
    co_await CleanApp(false);
}

platform::Task<void> MainPageLogic::CleanApp(bool restoreCustomer) {
    const auto self = shared_from_this();
    // Set before the data is cleared, so that no sync starts on storage that is being emptied.
    isLeavingPage_ = true;
    SettingsHelper::SaveLocalStorageValue(C::HOLD_ONBOARDING, true);
    auto clear = [restoreCustomer] { LumUtility::ClearAppDataAndSettings(restoreCustomer); };
    co_await platform::RunOnPool(clear);
    co_await App::DeleteTaskSchedule();
    host_->NavigateToOnboarding();
    // The page may already have been left at this point; self keeps it alive until the hold is
    // released.
    co_await platform::Delay(ONBOARDING_HOLD_TIME);
    SettingsHelper::SaveLocalStorageValue(C::HOLD_ONBOARDING, false);
}

bool MainPageLogic::IsActionAllowedBasedOnAppStatus(std::int32_t action) {
    return LumUtility::IsDeviceActive() || action == ACTION_ENABLE || action == ACTION_REMOVE;
}

bool MainPageLogic::IsURLTPA(const std::optional<std::string>& url) {
    if (!url || url->empty()) return false;
    return !StartsWithIgnoringCase(*url, "https://") && !StartsWithIgnoringCase(*url, "http://") &&
           !StartsWithIgnoringCase(*url, "local://");
}

void MainPageLogic::LumEventListner_AuthenticationStatusChanged(const UnauthorizedEventArgs& e) {
    if (!e.UnauthorizedCode) return;
    const std::int32_t code = *e.UnauthorizedCode;
    // The code is copied out because e is only a reference and the posted work runs later. The
    // plain lambda passes it on by value, so the coroutine has its own copy once the lambda is
    // gone.
    PostToPage([code](MainPageLogic& page) { return page.HandleAuthenticationCode(code); });
}

platform::Task<void> MainPageLogic::HandleAuthenticationCode(std::int32_t code) {
    const auto self = shared_from_this();
    try {
        // Tested before the switch because 200 is handled as a success and not as an
        // UnAuthorizedErrorCode.
        if (code == ACTIVE_CODE) {
            co_await SwitchToActiveMode();
            co_return;
        }
        switch (static_cast<UnAuthorizedErrorCode>(code)) {
            case UnAuthorizedErrorCode::DEVICE_INACTIVE:
            case UnAuthorizedErrorCode::CUSTOMER_IS_INACTIVE:
                co_await SwitchToInactiveMode();
                break;
            case UnAuthorizedErrorCode::DEVICE_DELETED:
            case UnAuthorizedErrorCode::DEVICE_NOT_FOUND:
            case UnAuthorizedErrorCode::CUSTOMER_NOT_FOUND:
            case UnAuthorizedErrorCode::CUSTOMER_DELETED:
                co_await ResetApp();
                break;
            // Other codes change nothing; the player stays in its present mode.
            default:
                break;
        }
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.LumEventListner_AuthenticationStatusChanged, Code: " + std::to_string(code));
    }
}

void MainPageLogic::LumEventListner_OnboardingCustomerChanged() {
    PostToPage([](MainPageLogic& page) { return page.HandleOnboardingCustomerChanged(); });
}

platform::Task<void> MainPageLogic::HandleOnboardingCustomerChanged() {
    const auto self = shared_from_this();
    co_await StopAppActivity();
    // The report has to go out before CleanApp clears the data. A failed upload is logged and does
    // not hold up the change of customer; an inactive device skips it.
    if (LumUtility::IsDeviceActive()) {
        auto uploadCustomerReport = [] { LumUtility::UploadCustomerReport(); };
        try {
            co_await platform::RunOnPool(uploadCustomerReport);
        } catch (const std::exception& ex) {
            LogHelper::ExceptionLogging(ex, "MainPage.LumEventListner_OnboardingCustomerChanged => UploadCustomerReport");
        }
    }
    co_await CleanApp(true);
}

void MainPageLogic::Current_VisibilityChanged(bool visible) { screenshots_->SetScreenVisible(visible); }

void MainPageLogic::App_EnteredBackground() {
    try {
        host_->ExitFullScreenMode();
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.App_EnteredBackground => ExitFullScreenMode");
    }
}

void MainPageLogic::App_LeavingBackground() { StartRabbitMQCommunication(); }

void MainPageLogic::LumEventListner_LocalServerIPChanged() { StartRabbitMQCommunication(); }

// From its construction, so that an import that shows the page is heard, until the page is left.
void MainPageLogic::SubscribeToOfflineImport() {
    // The constructor and OnNavigatedTo both call this, and the check keeps it to one handler. It
    // captures this because weak_from_this is still empty during construction; OnNavigatedFrom,
    // which the destructor also calls, removes the handler before the page goes.
    if (!offlineDataSubscription_)
        offlineDataSubscription_ = IPageViewModel::OfflineDataLoaded().Add([this] { SettingsViewModel_OfflineDataLoaded(); });
}

void MainPageLogic::SettingsViewModel_OfflineDataLoaded() {
    PostToPage([](MainPageLogic& page) { return page.PlayStoredSchedule(); });
}

platform::Task<void> MainPageLogic::PlayStoredSchedule() {
    const auto self = shared_from_this();
    // The old schedule is dropped first, so that the timer set next starts from the imported one.
    scheduleMachine_->CleanCurrentSchedule();
    co_await scheduleMachine_->SetLayoutScheduleTimer();
}

// The queued work holds the page weakly and is dropped if the page is gone by then. The lock here
// lasts only until the work first suspends, so each handler takes its own shared_from_this at its
// start.
void MainPageLogic::PostToPage(std::function<platform::Task<void>(MainPageLogic&)> work) {
    dispatcher_.Post([weak = weak_from_this(), work = std::move(work)] {
        if (const auto self = weak.lock()) {
            platform::Task<void> started = work(*self);
        }
    });
}

}  // namespace lumora
