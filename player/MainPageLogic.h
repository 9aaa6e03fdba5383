#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Enumerations.h"
#include "foundation/LumEventListner.h"
#include "platform/Clock.h"
#include "platform/DispatcherTimer.h"
#include "platform/Dispatcher.h"
#include "platform/PushChannel.h"
#include "platform/Task.h"
#include "player/IContainerView.h"
#include "player/ILayoutScheduleHost.h"
#include "player/IMainPageHost.h"
#include "player/IPage.h"
#include "player/IPageViewModel.h"
#include "player/LayoutScheduleMachine.h"
#include "player/ReportingTimers.h"
#include "player/ScreenshotTimers.h"
#include "player/SyncOrchestrator.h"
#include "player/WallClockGuard.h"

namespace lumora {

// The player's single page without its widgets: the start-up sequence, the active and inactive
// modes, the reset back to onboarding and the reactions to the event hub. The root grid's first child
// is the page's own view; layouts follow it. UI thread; create with std::make_shared.
class MainPageLogic : public IPage, public std::enable_shared_from_this<MainPageLogic> {
public:
    MainPageLogic(std::shared_ptr<IContainerView> grdMain, std::shared_ptr<IMainPageHost> host,
                  std::shared_ptr<ILayoutScheduleHost> scheduleHost);
    ~MainPageLogic() override;
    MainPageLogic(const MainPageLogic&) = delete;
    MainPageLogic& operator=(const MainPageLogic&) = delete;

    platform::Dispatcher& PageDispatcher() override { return dispatcher_; }

    // The frame shows the page: keeps the display on, watches the clock, subscribes to the event hub
    // and has its view model watch the removable drives.
    void OnNavigatedTo();
    // The frame leaves the page: lets the display sleep, stops watching the clock and unsubscribes.
    void OnNavigatedFrom();
    // The start-up sequence; a failure is logged and ends it.
    platform::Task<void> Page_Loaded();
    // Shows the customer's default image stored for the display's orientation, else the packaged one.
    platform::Task<void> SetDefaultBackgroundImage();

    platform::Task<void> SwitchToActiveMode();
    platform::Task<void> SwitchToInactiveMode();
    platform::Task<void> ResetApp();
    platform::Task<void> StopAppActivity();
    platform::Task<void> CleanApp(bool restoreCustomer);
    platform::Task<void> CleanCurrentScheduleAndStopReporting();

    // Remote commands: one message text from the AMQP channel (isRabbitMQ) or the push channel.
    platform::Task<void> HandleCommands(std::string notificationJson, bool isRabbitMQ);
    // Carries out one command; true when it was done.
    platform::Task<bool> ProcessCommands(std::int32_t commandId, std::optional<std::int32_t> panelId,
                                         std::optional<std::string> uniqueRequestId,
                                         std::optional<std::int32_t> contentId);

    // Reloads the configuration and, with isPush, reacts to what changed; false when no configuration
    // came or a reaction failed.
    platform::Task<bool> UpdateConfig(bool isPush, bool isNewOnboarding);
    // Writes and uploads the configuration records on the pool and returns at once; with
    // updateConfigLater the configuration is reloaded after them.
    void HandlePendingConfigData(bool configUpdate, bool isPanelOnTick, bool isPanelOffTick,
                                 std::optional<platform::LocalTime> tickDateTime, bool updateConfigLater);
    // Reloads the device model; a changed device group resyncs. Failures reach the caller.
    platform::Task<void> UpdateDeviceModel();

    // Starts or re-checks the AMQP channel when the device uses AMQP or a local server; else drops
    // the recheck timer. Returns at once.
    void StartRabbitMQCommunication();
    void SetRabbitRecheckTimer();
    void timerRabbitRecheck_Tick();
    // A delivery of the AMQP channel, marshalled to the UI thread.
    void Consumer_Received(const std::string& body);

    // Sets up the push channel and its registration with the server, unless AMQP only.
    platform::Task<void> InitPushNotification();
    // (isRegistered, channel)
    platform::Task<std::pair<bool, std::shared_ptr<platform::PushChannel>>> RegisterForPush();
    void SetPushRetryTimer();
    void timerPushRegistration_Tick();
    // A raw notification of the push channel, marshalled to the UI thread; handled while the app is
    // visible (the background task serves it otherwise).
    void Channel_PushNotificationReceived(const std::string& content);

    const std::shared_ptr<platform::DispatcherTimer>& timerRabbitRecheck() const { return timerRabbitRecheck_; }
    const std::shared_ptr<platform::DispatcherTimer>& timerPushRegistration() const { return timerPushRegistration_; }
    const std::shared_ptr<platform::PushChannel>& pushChannel() const { return pushChannel_; }

    // While the device is inactive only enabling (12) and removal (6) are allowed.
    static bool IsActionAllowedBasedOnAppStatus(std::int32_t action);
    // Whether the address is the deep link of a third-party app: not empty and no web or local address.
    static bool IsURLTPA(const std::optional<std::string>& url);

    // The window became visible or hidden.
    void Current_VisibilityChanged(bool visible);
    // The app went to the background (its window minimised): leaves full-screen mode.
    void App_EnteredBackground();
    void App_LeavingBackground();

    void LumEventListner_AuthenticationStatusChanged(const UnauthorizedEventArgs& e);
    void LumEventListner_OnboardingCustomerChanged();
    void LumEventListner_LocalServerIPChanged();
    // An offline import completed: the imported schedule plays, without a sync.
    void SettingsViewModel_OfflineDataLoaded();

    bool isRemovedDevice() const { return isRemovedDevice_; }
    bool isScreenVisibile() const { return screenshots_->isScreenVisibile(); }
    LayoutScheduleMachine& ScheduleMachine() { return *scheduleMachine_; }
    SyncOrchestrator& Sync() { return *sync_; }
    // The reporting timers and the server's status windows, also for the command dispatch.
    ReportingTimers& Reporting() { return *reporting_; }
    // The page's own settings view model; none when no factory is installed.
    const std::shared_ptr<IPageViewModel>& settingsViewModel() const { return settingsViewModel_; }
    ScreenshotTimers& Screenshots() { return *screenshots_; }

private:
    platform::Task<void> HandleAuthenticationCode(std::int32_t code);
    platform::Task<void> HandleOnboardingCustomerChanged();
    platform::Task<bool> PanelCommand(PanelCommandActionType action, std::optional<std::int32_t> panelId);
    platform::Task<void> HandlePendingConfigDataAsync(bool configUpdate, bool isPanelOnTick, bool isPanelOffTick,
                                                      std::optional<platform::LocalTime> tickDateTime,
                                                      bool updateConfigLater);
    platform::Task<void> SetUpPushChannel();
    void SubscribeToOfflineImport();
    platform::Task<void> PlayStoredSchedule();
    void SubscribeToCommandChannels();
    void UnsubscribeFromCommandChannels();
    // Runs the work on the UI thread while the page lives.
    void PostToPage(std::function<platform::Task<void>(MainPageLogic&)> work);

    platform::Dispatcher& dispatcher_;
    std::shared_ptr<IContainerView> grdMain_;
    std::shared_ptr<IMainPageHost> host_;
    std::shared_ptr<ScreenshotTimers> screenshots_;
    std::shared_ptr<LayoutScheduleMachine> scheduleMachine_;
    std::shared_ptr<ReportingTimers> reporting_;
    std::shared_ptr<SyncOrchestrator> sync_;
    std::shared_ptr<IPageViewModel> settingsViewModel_;
    std::shared_ptr<WallClockGuard> clockGuard_;
    std::optional<EventHandlerList<>::Token> offlineDataSubscription_;
    std::vector<EventSubscription> subscriptions_;
    std::optional<EventHandlerList<>::Token> networkSubscription_;
    std::optional<EventHandlerList<const std::string&>::Token> consumerSubscription_;
    std::shared_ptr<platform::DispatcherTimer> timerRabbitRecheck_;
    std::shared_ptr<platform::DispatcherTimer> timerPushRegistration_;
    std::shared_ptr<platform::PushChannel> pushChannel_;
    bool isRemovedDevice_ = false;
    // Set once the page is being left for onboarding: no resync may start any more.
    bool isLeavingPage_ = false;
};

}  // namespace lumora
