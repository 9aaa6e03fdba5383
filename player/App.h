#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/DispatcherTimer.h"
#include "platform/StopSequence.h"
#include "platform/Task.h"
#include "player/IAppWindow.h"
#include "player/ScreenPicture.h"

namespace lumora {

struct LaunchActivatedEventArgs {
    std::string Arguments;
    bool PrelaunchActivated = false;
};

// One firing of a background task: its registered name, and the content of the raw notification
// when a push fired it.
struct BackgroundActivatedEventArgs {
    std::string TaskName;
    std::optional<std::string> RawNotification;
};

// The application object: prepares local state and the window at every launch, shows the first page
// and keeps the small process-wide state other parts read. UI thread, except the static state, which
// any thread may read.
class App {
public:
    explicit App(std::shared_ptr<IAppWindow> window);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The launch's wait for the full-screen window's size to settle before the size is stored.
    static constexpr std::chrono::milliseconds DIMENSION_SETTLE_DELAY{1000};

    // The running application object; null before one is created.
    static App* Current();

    platform::Task<void> OnLaunched(LaunchActivatedEventArgs args);
    // A start argument of this or a later start: a URI with a scheme is a protocol activation,
    // anything else a launch.
    platform::Task<void> OnStartArgument(std::string argument);
    // "lum://pause|resume|request|info?tpappid=..&launch=..&appversion=.." hands the screen to a
    // third-party app or takes it back, "lumoraclose:" ends the player; every activation makes sure
    // the player runs and shows its first page.
    platform::Task<void> OnActivated(std::string uri);
    // How the player ends on "lumoraclose" (the application's clean stop).
    void SetExitRequest(std::function<void()> exitRequest);
    // Restores the mute state the touch popup saved, once.
    static void RestoreMuteStatusAfterReturnFromTouchScreen();
    platform::Task<void> InitializeLumApp();
    // Up to 500 requests for full-screen mode, 10 ms apart.
    platform::Task<void> RestoreLum();
    // Stores the full-screen size; true when it stored a new one.
    bool SaveLumAppDimension();
    void SaveLumAppDimensionIfPending();

    // Marks a failure that nobody caught as handled and logs it, with the place it escaped from.
    static void App_UnhandledException(std::exception_ptr error, const std::string& caller = {});
    static void OnNavigationFailed(AppPage page);

    static void SaveTPAStatus(bool isPlaying, const std::optional<std::string>& tpaId);
    static bool IsTPATime();
    static std::string ThirdPartyAppId();
    static bool IsAdTime();
    static void SetIsAdTime(bool isAdTime);
    static bool IsCheckingForUpgrade();
    static void SetIsCheckingForUpgrade(bool isChecking);
    static std::optional<bool> MuteValueBeforePopupOpen();
    static void SetMuteValueBeforePopupOpen(std::optional<bool> muted);
    static bool IsAppVisible();

    // Installs a downloaded app package: when a newer package is there and the time allows (asked for,
    // an instant upgrade, or outside panel time), unpacks it into "UpgradePackage" and starts the
    // companion's "GroupActionAutoUpdate". One check at a time, from any thread; a second returns at once.
    static platform::Task<void> CheckAppUpgrade(bool ignoreUpgradeTime);
    // Logs what the companion left of the last upgrade: an installed version, and a refusal, which is
    // also recorded as a device error. Any thread.
    static void ReportUpgradeOutcome();
    // Has the companion register the scheduled tasks; a failure is logged.
    static platform::Task<void> SetTaskSchedule();
    // Has the companion remove the scheduled tasks; a failure is logged.
    static platform::Task<void> DeleteTaskSchedule();
    // Does nothing and completes at once.
    static platform::Task<void> SetNextWakeTime();
    // Asks the server for the app package again when the last request failed and the server answers.
    static platform::Task<void> DownloadPackageRetry();
    // At most once a server day ("TPALastRequestDate", written as the round starts) and one round at a
    // time: has every registered third-party app report its version. Returns at once; UI thread.
    static void CollectTPAVersions();

    // The background sync: the schedule, then its media from the local server or the download batch.
    static platform::Task<void> PerformSync(bool isFullSync);
    // The background configuration refresh: the server's configuration into the settings and the
    // business-time file rewritten.
    static platform::Task<void> UpdateConfigInBackground();
    // The reactivation check of an inactive device: while the server answers, at most every 110 minutes
    // ("LastActiveCheckDate"), a device login that announces 200 when the server accepts the device again.
    static platform::Task<void> CheckForActive();

    // One background activation: for "PushNotifierTask" while the window is not visible, the push's
    // command through the remote-command intake (device, expiry and duplicate checks, acknowledgements)
    // when the background serves it; for "TriggerTask" the periodic maintenance of an active device,
    // or the reactivation check of an inactive one. Nothing for a device without a server id.
    static platform::Task<void> OnBackgroundActivated(BackgroundActivatedEventArgs args);
    // Cancels a running download batch and waits for it to end (the media are deleted only once
    // nothing writes them), deletes the media when asked, then syncs.
    static platform::Task<void> HandleResyncInBackground(bool deleteContents);
    // Reloads the device record; a changed device group resyncs.
    static platform::Task<void> UpdateDeviceModelInBackground();
    // The stored mode and the downloads only; the views are the foreground's.
    static platform::Task<void> SwitchToInactiveModeInBackground();
    static platform::Task<void> SwitchToActiveModeInBackground();
    // Wipes local data and settings (the customer too) and has the companion remove the task schedule.
    static platform::Task<void> ResetAppInBackground();
    // A picture of what the window shows now; throws when there is no window to take it from. UI thread.
    static std::shared_ptr<const ScreenPicture> GrabScreen();
    // The on-demand screenshot: refused with its reason to the server while an advertisement or a
    // third-party app has the screen or no display is connected, else taken and uploaded. True when
    // the screenshot reached the server; failures reach the caller.
    static platform::Task<bool> HandleCurrentScreenCapture(std::string uniqueRequestId);
    // Takes the screenshot into "ScreenCaptureCurrent" as "<server Unix ms>.png" and uploads it.
    static platform::Task<bool> ReportCurrentScreenCapture(std::string uniqueRequestId);

    IAppWindow& Window() { return *window_; }

    // The first layout is on the screen: the companion's office check, which the launch leaves for
    // then, starts now. UI thread.
    void LayoutShown();
    // How long the launch's office check waits for the first layout at the most.
    static constexpr std::chrono::seconds OFFICE_CHECK_PATIENCE{10};

    // The ordered stop. Parts with timers, threads or queues of their own add their steps here; the
    // application's own are added at construction: the dispatcher closed (Timers), transfers told to
    // end (Intake), the shared pool drained and joined (Workers), the proof-of-play queue written and
    // the log lines stored (Records).
    platform::StopSequence& Stopping() { return stopping_; }
    // Ends the event loop through the exit request (as SIGTERM, SIGINT, the window closed and the close
    // activation do); the process then runs Stop and exits 0.
    void Exit();
    // Runs the ordered stop once.
    void Stop();

private:
    // Leaves full screen and minimises the window for the app, which holds the screen from now on
    // when its id is a positive integer.
    void LeaveScreenForTPA(const std::optional<std::string>& tpaId);
    // Ends the app's hold: its playback record closed, the mute state restored, full screen again.
    platform::Task<void> TakeScreenBack();
    platform::Task<void> LaunchWihProtocol(std::string uri);
    // The onboarding page or the main page, with the navigation parameter.
    void ShowFirstPage(const std::string& parameter);
    // An app id text as an integer; 0 when absent or not one.
    static int ParseTPAId(const std::optional<std::string>& text);

    // Test and set of the upgrade guard in one step: false when a check is running.
    static bool TryStartUpgradeCheck();

    // The office check at once once a layout has shown, else when the first one shows or the patience is over.
    void ScheduleOfficeCheck();
    static platform::Task<void> CheckOfficeInstalled();

    std::shared_ptr<IAppWindow> window_;
    std::function<void()> exitRequest_;
    platform::StopSequence stopping_;
    bool layoutShown_ = false;
    std::shared_ptr<platform::DispatcherTimer> officeCheckTimer_;
};

}  // namespace lumora
