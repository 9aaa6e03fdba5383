/*
 * Brings the player up, registers its ordered stop and holds small process-wide state. OnLaunched
 * awaits InitializeLumApp, which sets up the base URL, database and window and clears leftovers of
 * the last run, and then shows the first page. Exit merely calls the exit request, while Stop runs
 * the steps the constructor registered. The app id and the saved mute value are guarded by
 * stateMutex and two flags are atomic; the object's own members have no lock and belong to the UI
 * thread.
 */
#include "player/App.h"
#include "player/CleanStopRecords.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <stdexcept>

#include "control/RabbitMQHelper.h"
#include "download/DownloadingHelper.h"
#include "download/TransferPool.h"
#include "foundation/BackgroundWork.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityBackgroundTasks.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/SettingsHelper.h"
#include "platform/CompanionLauncher.h"
#include "platform/DiagnosticLog.h"
#include "platform/StopRequest.h"
#include "platform/ThreadPool.h"
#include "player/LayoutHelper.h"
#include "player/PlaybackRecordQueue.h"
#include "records/ReportUploads.h"
#include "records/SQLiteHelper.h"
#include "server/DefaultBackgroundImages.h"

namespace lumora {
namespace {

using C = LumConstants;

// 500 attempts 10 ms apart let RestoreLum try for about 5 seconds before the launch goes on
// without full screen.
constexpr int FULL_SCREEN_ATTEMPTS = 500;
constexpr auto FULL_SCREEN_RETRY_DELAY = std::chrono::milliseconds{10};
// How long the stop waits for pool jobs (transfers end at once) and for the last log lines.
constexpr auto POOL_STOP_GRACE = std::chrono::milliseconds{10000};
constexpr auto LOG_STOP_PATIENCE = std::chrono::milliseconds{5000};

// Not owned: set by the constructor and cleared by the destructor, without a lock.
App* current = nullptr;
// Guards thirdPartyAppId and muteValueBeforePopupOpen. It is not recursive, so no code that may
// read them back should be called while it is held.
std::mutex stateMutex;
std::string thirdPartyAppId;
std::optional<bool> muteValueBeforePopupOpen;
std::atomic<bool> isAdTime{false};
std::atomic<bool> isCheckingForUpgrade{false};

// The whole text has to be the number: "12" gives 12, while "12a", " 12", "+12", "0", "-3" and a
// value too large for int give none.
std::optional<int> ParsePositiveId(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc{} || stop != end || value <= 0) return std::nullopt;
    return value;
}

// The stream's default of 6 digits would store 1234.5678 as 1234.57, and SaveLumAppDimension would
// then find a difference at each comparison.
std::string DecimalText(double value) {
    std::ostringstream text;
    text.precision(15);
    text << value;
    return text.str();
}

// A missing or unreadable setting reads as 0, which differs from any real window size and so leads
// to a fresh store.
double StoredNumber(const char* key) {
    const OptionalSetting value = SettingsHelper::GetLocalStorageValue(key);
    if (!value) return 0;
    try {
        return std::stod(platform::ToText(value));
    } catch (const std::exception&) {
        return 0;
    }
}

// For synchronous steps; the awaited ones in InitializeLumApp carry their own try block, because a
// step run here cannot suspend the caller.
void RunInitializationStep(const char* caller, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, caller);
    }
}

const char* PageName(AppPage page) {
    switch (page) {
        case AppPage::Onboarding: return "Lumora.OnBoardingPage";
        case AppPage::Main: return "Lumora.MainPage";
        case AppPage::None: break;
    }
    return "Lumora.None";
}

}  // namespace

// The steps are just registered here and run when Stop is called. None of them captures this
// object.
App::App(std::shared_ptr<IAppWindow> window) : window_(std::move(window)) {
    current = this;
    using Stage = platform::StopSequence::Stage;
    // The AMQP consumer posts its deliveries to the dispatcher: its thread ends before that closes.
    stopping_.Add(Stage::Timers, "RabbitMQHelper.Close", [] { RabbitMQHelper::Close(); });
    stopping_.Add(Stage::Timers, "Dispatcher.Close", [] { platform::Dispatcher::Current().Close(); });
    // The stop moment, taken once nothing plays any more.
    stopping_.Add(Stage::Timers, "CleanStopRecords.Write", [] { CleanStopRecords::Write(); });
    stopping_.Add(Stage::Intake, "RequestStop", [] { platform::RequestStop(); });
    // Download work hands its results on to the shared pool: it ends first.
    stopping_.Add(Stage::Workers, "TransferPool.Stop", [] {
        // Work that outlasts the 10 seconds is reported, and the stop goes on to its next step.
        if (!TransferPool().Stop(POOL_STOP_GRACE)) platform::WriteDiagnostic("a transfer was still running at the stop");
    });
    stopping_.Add(Stage::Workers, "ThreadPool.Stop", [] {
        if (!platform::ThreadPool::Shared().Stop(POOL_STOP_GRACE))
            platform::WriteDiagnostic("a pool job was still running at the stop");
    });
    stopping_.Add(Stage::Records, "PlaybackRecordQueue.WriteQueued", [] { PlaybackRecordQueue::WriteQueued(); });
    stopping_.Add(Stage::Records, "LogHelper.WaitUntilIdle", [] { LogHelper::WaitUntilIdle(LOG_STOP_PATIENCE); });
    // Added last, after the playback queue's write and the log's wait of up to 5 seconds.
    stopping_.Add(Stage::Records, "SQLiteHelper.Close", [] { SQLiteHelper::Close(); });
}

void App::Exit() {
    if (exitRequest_) exitRequest_();
}

void App::Stop() { stopping_.Run(); }

// If a later App has already taken over, its pointer stays in place.
App::~App() {
    if (current == this) current = nullptr;
}

App* App::Current() { return current; }

platform::Task<void> App::OnLaunched(LaunchActivatedEventArgs args) {
    co_await InitializeLumApp();
    // A prelaunch gets the full initialization but no page, no activation and no process id mark.
    if (args.PrelaunchActivated) co_return;
    // A page that is already showing is kept, so another launch just brings the window forward.
    if (window_->CurrentPage() == AppPage::None) ShowFirstPage(args.Arguments);
    window_->Activate();
    // The companion that started this version after an upgrade waits for this mark.
    RunInitializationStep("App.OnLaunched", [] {
        SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_STARTED_PROCESS_ID, std::to_string(::getpid()));
    });
    ReportUpgradeOutcome();
}

void App::ShowFirstPage(const std::string& parameter) {
    AppPage page = AppPage::Main;
    if (LumUtility::IsOnboardingNeeded()) {
        try {
            // The result is dropped here, and a failure does not keep the onboarding page from
            // being shown.
            LumUtility::GetDeviceIdentifier();
        } catch (const std::exception& ex) {
            LogHelper::ExceptionLogging(ex, "App.OnLaunched => GetDeviceIdentifier");
        }
        page = AppPage::Onboarding;
    } else if (LumUtility::IsDeviceActive()) {
        BackgroundWork::Start(APIHelper::GetDefaultVeltrixBackgroundImages,
                              "App.OnLaunched => GetDefaultVeltrixBackgroundImages");
    }
    try {
        window_->Navigate(page, parameter);
    } catch (const std::exception&) {
        OnNavigationFailed(page);
    }
}

// 0 can stand for "no id" because ParsePositiveId does not accept it as one.
int App::ParseTPAId(const std::optional<std::string>& text) { return ParsePositiveId(text).value_or(0); }

platform::Task<void> App::InitializeLumApp() {
    // Each step's failure is logged and the steps after it still run.
    constexpr const char* caller = "InitializeLumApp";
    try {
        // Set only when empty, and awaited, so the steps below start after the attempt has ended.
        if (LumUtility::GetBaseURL().empty()) {
            auto setBaseUrl = [] { LumUtility::SetBaseURL(); };
            co_await platform::RunOnPool(setBaseUrl);
        }
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "InitializeLumApp => SetBaseURL");
    }
    DownloadingHelper::InstallDeviceErrorUpload([] { APIHelper::UploadDeviceError(); });
    try {
        auto initializeDatabase = [] { SQLiteHelper::Initialize(); };
        co_await platform::RunOnPool(initializeDatabase);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "InitializeLumApp => InitializeDatabase");
    }
    // A new start begins with no app holding the screen: this empties the id and queues the
    // removal of the status file.
    RunInitializationStep(caller, [] { SaveTPAStatus(false, std::nullopt); });
    RunInitializationStep(caller, [] { LayoutHelper::HandleInterruptionEnding(true); });
    // These calls share one guard, so one that throws skips those after it in this group, but not
    // the next step.
    RunInitializationStep(caller, [] {
        LumUtility::ClearOnboardLoadStatus();
        SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_WORD_IN_PROGRESS, false);
        SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_PPT_IN_PROGRESS, false);
        SettingsHelper::RemoveLocalStorageKey(C::SETTING_APP_PACKAGE_DOWNLOADING_NAME);
    });
    RunInitializationStep(caller, [this] { ScheduleOfficeCheck(); });
    RunInitializationStep(caller, [] { LumUtility::StartCursorVisibilityTimer(); });
    BackgroundWork::Start(
        [] { LumUtility::WriteTextInMyDocument(C::APP_PACKAGE_PATH, LumUtility::LocalFolder().string()); },
        "App.InitializeLumApp => WriteTextInMyDocument");
    try {
        auto registerTasks = [] { LumUtility::RegisterBackgroundTask(); };
        co_await platform::RunOnPool(registerTasks);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "InitializeLumApp => RegisterBackgroundTask");
    }
    RunInitializationStep(caller, [this] { window_->PrepareFullScreenView(); });
    // Full screen has to come before the size is stored, since SaveLumAppDimension refuses to
    // store outside it. The delay in between lets the bounds reach their final value.
    co_await RestoreLum();
    co_await platform::Delay(DIMENSION_SETTLE_DELAY);
    RunInitializationStep(caller, [this] {
        // False means no full screen or an unchanged size. The minimum size has not been applied
        // in either case, so it is set here from LumUtility's dimension.
        if (!SaveLumAppDimension()) window_->SetPreferredMinSize(LumUtility::GetLumAppDimension());
    });
}

// A repeated call while the timer runs does not restart it, so the patience counts from the first
// call.
void App::ScheduleOfficeCheck() {
    if (layoutShown_) {
        [[maybe_unused]] auto check = CheckOfficeInstalled();
        return;
    }
    if (!officeCheckTimer_) {
        officeCheckTimer_ = std::make_shared<platform::DispatcherTimer>();
        officeCheckTimer_->SetInterval(OFFICE_CHECK_PATIENCE);
        // The timer owns this handler; a shared pointer captured in it would form a cycle and the
        // timer would not be freed. Stopping it on the first tick makes it fire once.
        officeCheckTimer_->Tick = [timer = std::weak_ptr<platform::DispatcherTimer>(officeCheckTimer_)] {
            if (const auto ticked = timer.lock()) ticked->Stop();
            [[maybe_unused]] auto check = CheckOfficeInstalled();
        };
    }
    if (!officeCheckTimer_->IsEnabled()) officeCheckTimer_->Start();
}

void App::LayoutShown() {
    if (layoutShown_) return;
    layoutShown_ = true;
    // An idle timer means the check is either not scheduled yet, in which case ScheduleOfficeCheck
    // sees layoutShown_ and starts it at once, or already started by the tick. Returning avoids a
    // second check.
    if (!officeCheckTimer_ || !officeCheckTimer_->IsEnabled()) return;
    officeCheckTimer_->Stop();
    [[maybe_unused]] auto check = CheckOfficeInstalled();
}

// Callers do not await this task, so its exceptions are logged here. A false result is turned into
// an exception to take the same path.
platform::Task<void> App::CheckOfficeInstalled() {
    try {
        // Named: GCC 12 miscompiles a co_await on a temporary argument in the condition of an if that throws.
        const bool started = co_await platform::CompanionLauncher::LaunchAsync(C::GROUP_ACTION_IS_OFFICE_INSTALLED);
        if (!started) throw std::runtime_error("The companion process could not be started");
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MS Office full trust");
    }
}

// Running out of attempts ends quietly; an exception ends the attempts and is logged.
platform::Task<void> App::RestoreLum() {
    try {
        for (int attempt = 0; attempt < FULL_SCREEN_ATTEMPTS; ++attempt) {
            if (window_->TryEnterFullScreenMode()) break;
            co_await platform::Delay(FULL_SCREEN_RETRY_DELAY);
        }
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "App.RestoreLum");
    }
}

// With "1920" and "1080" stored, bounds of 1920 x 1080 return false and write nothing. The return
// value says whether something was stored, not whether the window is in full screen.
bool App::SaveLumAppDimension() {
    if (!window_->IsFullScreenMode()) return false;
    const AppDimension bounds = window_->VisibleBounds();
    if (StoredNumber(C::SETTING_APP_WIDTH) == bounds.Width && StoredNumber(C::SETTING_APP_HEIGHT) == bounds.Height) {
        return false;
    }
    SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_WIDTH, DecimalText(bounds.Width));
    SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_HEIGHT, DecimalText(bounds.Height));
    window_->SetPreferredMinSize(bounds);
    return true;
}

// Pending means that no width has been stored yet.
void App::SaveLumAppDimensionIfPending() {
    if (!SettingsHelper::GetLocalStorageValue(C::SETTING_APP_WIDTH)) SaveLumAppDimension();
}

void App::App_UnhandledException(std::exception_ptr error, const std::string& caller) {
    LogHelper::ExceptionLogging(error, caller);
}

// Wraps the page name in an exception so that it takes the common logging path, as "Failed to load
// Page Lumora.MainPage".
void App::OnNavigationFailed(AppPage page) {
    App_UnhandledException(std::make_exception_ptr(std::runtime_error(std::string("Failed to load Page ") + PageName(page))));
}

void App::SaveTPAStatus(bool isPlaying, const std::optional<std::string>& tpaId) {
    if (isPlaying) {
        const std::optional<int> id = ParsePositiveId(tpaId);
        // An invalid id changes nothing, so an app that already holds the screen keeps it.
        if (!id) return;
        {
            // The lock covers just the assignment and is released before LayoutHelper is called.
            // The text is kept as given: for "007" the stored id is "007", while LayoutHelper gets
            // 7.
            const std::lock_guard lock(stateMutex);
            thirdPartyAppId = *tpaId;
        }
        LayoutHelper::UpdateEndingPlayBackLayout(*id, std::nullopt, false);
        BackgroundWork::Start([] { LumUtility::AddFileToLocal(C::TPA_STATUS_FILE); },
                              "App.SaveTPAStatus => AddFileToLocal");
        return;
    }
    {
        const std::lock_guard lock(stateMutex);
        thirdPartyAppId.clear();
    }
    BackgroundWork::Start([] { LumUtility::DeleteSelectedItem(C::TPA_STATUS_FILE); },
                          "App.SaveTPAStatus => DeleteSelectedItem");
}

// Derived from the id, so there is no second flag to keep in step with it.
bool App::IsTPATime() { return !ThirdPartyAppId().empty(); }

// Returns a copy made under the lock, which later changes do not touch.
std::string App::ThirdPartyAppId() {
    const std::lock_guard lock(stateMutex);
    return thirdPartyAppId;
}

bool App::IsAdTime() { return isAdTime; }
void App::SetIsAdTime(bool value) { isAdTime = value; }
bool App::IsCheckingForUpgrade() { return isCheckingForUpgrade; }
void App::SetIsCheckingForUpgrade(bool value) { isCheckingForUpgrade = value; }
// exchange returns the old value: the first caller sees false and gets true, and a second gets
// false until SetIsCheckingForUpgrade(false) is called. The caller that got true has to clear the
// flag on every way out, or no later check can start.
bool App::TryStartUpgradeCheck() { return !isCheckingForUpgrade.exchange(true); }

std::optional<bool> App::MuteValueBeforePopupOpen() {
    const std::lock_guard lock(stateMutex);
    return muteValueBeforePopupOpen;
}

void App::SetMuteValueBeforePopupOpen(std::optional<bool> muted) {
    const std::lock_guard lock(stateMutex);
    muteValueBeforePopupOpen = muted;
}

// False when no App exists.
bool App::IsAppVisible() { return current != nullptr && current->window_->IsVisible(); }

}  // namespace lumora
