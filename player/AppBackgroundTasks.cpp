/*
 * Serves the two background triggers, a raw push notification and the periodic task, both entering
 * through OnBackgroundActivated. A push is parsed, checked against the list of background commands
 * and passed to the current RemoteCommandHandler with RunBackgroundCommand as the callback that
 * does the work. The periodic run either checks an inactive device for reactivation or does
 * upkeep, upgrade checks and a full sync when one is due. Downloads are coordinated through the
 * shared flags of DownloadingHelper, which the commands set to stop a running batch.
 */
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "control/AppUpgradePackage.h"
#include "control/RemoteCommandHandler.h"
#include "control/TPAPackages.h"
#include "download/DownloadingHelper.h"
#include "foundation/EnumConversions.h"
#include "foundation/Enumerations.h"
#include "foundation/LogHelper.h"
#include "foundation/LumCommandNotification.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilitySyncState.h"
#include "foundation/SettingsHelper.h"
#include "platform/CompanionLauncher.h"
#include "player/App.h"
#include "records/StorageHousekeeping.h"
#include "server/DeviceConfiguration.h"

namespace lumora {
namespace {

using C = LumConstants;
using P = PushNotificationActionType;

constexpr const char* ON_BACKGROUND_ACTIVATED = "App.OnBackgroundActivated";
// How long a cancelled batch gets before the resync looks again, and how long it may take to end.
constexpr auto CANCEL_SETTLE_TIME = std::chrono::milliseconds{2000};
// With these values the wait makes at most 600 polls, since 5 minutes is 300000 ms and each poll
// adds 500 ms. The settle time comes before that.
constexpr auto BATCH_END_POLL = std::chrono::milliseconds{500};
constexpr auto BATCH_END_PATIENCE = std::chrono::minutes{5};

// The commands the background serves; the others stay with the foreground, which takes them up
// over AMQP too.
bool IsServedInBackground(P command) {
    // Keep this list in step with the switch in RunBackgroundCommand: a command listed only here
    // reaches its default and reports false, and one handled only there is never passed on.
    switch (command) {
        case P::PUSH_ID_CLIENT_DELETE_CONTENT:
        case P::PUSH_ID_CLIENT_UPDATE_APP:
        case P::PUSH_ID_CLIENT_DISABLE:
        case P::PUSH_ID_CLIENT_REMOVE:
        case P::PUSH_ID_CLIENT_FETCH_SCHEDULE_AGAIN:
        case P::PUSH_ID_CLIENT_REDOWNLOAD_CONFIG:
        case P::PUSH_ID_CLIENT_ENABLE:
        case P::PUSH_ID_CLIENT_REBOOT:
        case P::PUSH_ID_CLIENT_UPDATE_YOUR_DEVICE_MODEL:
        case P::PUSH_ID_CLIENT_SEND_A_SNAPSHOT_NOW:
        case P::PUSH_ID_CLIENT_LOCAL_SERVER_HAS_DOWNLOADED_FILES:
        case P::PUSH_ID_CLIENT_TPA_UPDATE: return true;
        default: return false;
    }
}

// Carries out a command the background serves; true when it was done.
platform::Task<bool> RunBackgroundCommand(const LumCommandNotification& notification) {
    // An unknown id becomes the zero value of the enum instead of throwing, and the switch then
    // decides what to do with it.
    const P command = EnumFromValue<P>(notification.pushId).value_or(P{});
    switch (command) {
        case P::PUSH_ID_CLIENT_DELETE_CONTENT: co_await App::HandleResyncInBackground(true); break;
        case P::PUSH_ID_CLIENT_UPDATE_APP: {
            auto getLatestPackage = [] { APIHelper::GetLatestAppPackage(); };
            co_await platform::RunOnPool(getLatestPackage);
            break;
        }
        case P::PUSH_ID_CLIENT_DISABLE: co_await App::SwitchToInactiveModeInBackground(); break;
        case P::PUSH_ID_CLIENT_REMOVE: co_await App::ResetAppInBackground(); break;
        case P::PUSH_ID_CLIENT_FETCH_SCHEDULE_AGAIN: co_await App::HandleResyncInBackground(false); break;
        case P::PUSH_ID_CLIENT_REDOWNLOAD_CONFIG: co_await App::UpdateConfigInBackground(); break;
        case P::PUSH_ID_CLIENT_ENABLE: co_await App::SwitchToActiveModeInBackground(); break;
        case P::PUSH_ID_CLIENT_REBOOT: {
            // Reports false without trying when there is no companion, so the command does not
            // count as done.
            if (!platform::CompanionLauncher::IsAvailable()) co_return false;
            const bool started = co_await platform::CompanionLauncher::LaunchAsync(C::GROUP_ACTION_RESTART);
            co_return started;
        }
        case P::PUSH_ID_CLIENT_UPDATE_YOUR_DEVICE_MODEL: co_await App::UpdateDeviceModelInBackground(); break;
        case P::PUSH_ID_CLIENT_SEND_A_SNAPSHOT_NOW: {
            // The result is the upload's own outcome, false also when the screen could not be
            // reported and a refusal was sent instead.
            const bool sent = co_await App::HandleCurrentScreenCapture(notification.uniqueRequestId.value_or(""));
            co_return sent;
        }
        case P::PUSH_ID_CLIENT_LOCAL_SERVER_HAS_DOWNLOADED_FILES: {
            // Goes straight to the download and skips the schedule processing and local server
            // request that PerformSync would do first.
            const bool isFullSync = LumUtility::IsFullSyncNeeded();
            co_await DownloadingHelper::DownloadContents(isFullSync);
            break;
        }
        case P::PUSH_ID_CLIENT_TPA_UPDATE: APIHelper::GetAndSaveTPAPackage(); break;
        default: co_return false;
    }
    co_return true;
}

platform::Task<void> HandlePushInBackground(std::string content) {
    LogHelper::LogLines({"Push In Background", content});
    const std::optional<LumCommandNotification> notification = ParseCommandNotification(content);
    // Thrown to OnBackgroundActivated, which logs it; an id that is merely unknown is dropped
    // silently two lines below.
    if (!notification) throw std::invalid_argument("the notification is not a command message");
    const std::optional<P> command = EnumFromValue<P>(notification->pushId);
    if (!command) co_return;
    if (!IsServedInBackground(*command)) {
        LogHelper::LogMessage("Push In Background: command " + std::to_string(notification->pushId) +
                              " is left to the foreground");
        co_return;
    }
    const std::shared_ptr<RemoteCommandHandler> handler = RemoteCommandHandler::Current();
    CommandProcessor process = RunBackgroundCommand;
    // The raw text is handed over, not the parsed notification, which was needed here only to
    // decide whether to serve it. It may be moved because nothing reads it afterwards.
    co_await handler->HandleCommands(std::move(content), false, process);
}

platform::Task<void> RunTriggerTask() {
    // An inactive device does nothing but ask whether it was reactivated: no sync, upgrade or
    // clean-up.
    if (!LumUtility::IsDeviceActive()) {
        co_await App::CheckForActive();
        co_return;
    }
    // The retry comes before the upgrade check, so the check reads the upgrade settings as the
    // retry left them.
    co_await App::DownloadPackageRetry();
    co_await App::CheckAppUpgrade(false);
    // Evaluated after the awaits above, so it reflects the state at this moment. When a full sync
    // is due, package data is fetched after the content, and the second upgrade check passes true
    // to skip the panel time condition that the first one respects.
    if (LumUtility::IsFullSyncNeeded()) {
        co_await App::PerformSync(true);
        auto getLatestPackage = [] { APIHelper::GetLatestAppPackage(); };
        co_await platform::RunOnPool(getLatestPackage);
        APIHelper::GetAndSaveTPAPackage();
        co_await App::CheckAppUpgrade(true);
    }
    LumUtility::FreeDiscSpace();
    co_await App::SetNextWakeTime();
    App::CollectTPAVersions();
}

}  // namespace

platform::Task<void> App::OnBackgroundActivated(BackgroundActivatedEventArgs args) {
    // Until the device id is settled, both triggers are ignored.
    if (LumUtility::HasPendingDeviceId()) co_return;
    // A push is served here only while the app is not visible and a payload came with it.
    if (!IsAppVisible() && args.TaskName == C::PUSH_NOTIFIER_TASK_NAME && args.RawNotification) {
        try {
            co_await HandlePushInBackground(std::move(*args.RawNotification));
        } catch (...) {
            // The failure ends here, so nothing escapes to the caller and the task name is still
            // tested below.
            LogHelper::ExceptionLogging(std::current_exception(), "OnBackgroundActivated", "LumCommandNotification");
        }
    }
    if (args.TaskName != C::PERIODIC_TASK_NAME) co_return;
    try {
        co_await RunTriggerTask();
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), ON_BACKGROUND_ACTIVATED);
    }
}

platform::Task<void> App::HandleResyncInBackground(bool deleteContents) {
    // Only asks the batch to stop; the batch ends in its own time, which is why the deletion below
    // still has to poll.
    if (DownloadingHelper::IsDownloadingInProgress) {
        DownloadingHelper::IsCancelDownloadRequested = true;
        co_await platform::Delay(CANCEL_SETTLE_TIME);
    }
    if (deleteContents) {
        // The media go only once no batch writes them any more.
        for (auto waited = std::chrono::milliseconds{0}; DownloadingHelper::IsDownloadingInProgress; waited += BATCH_END_POLL) {
            // Giving up returns before the deletion and before PerformSync, so neither touches
            // files that a batch may still be writing. The counter adds up the requested delays,
            // not measured time.
            if (waited >= BATCH_END_PATIENCE) {
                LogHelper::LogMessage("App.HandleResyncInBackground: the download batch did not end; "
                                      "the media are kept and the resync is left to the next command");
                co_return;
            }
            co_await platform::Delay(BATCH_END_POLL);
        }
        auto clearContent = [] { LumUtility::ClearContentData(); };
        co_await platform::RunOnPool(clearContent);
    }
    // Without deletion this runs after the settle time even if the batch has not ended yet.
    co_await PerformSync(false);
}

platform::Task<void> App::UpdateDeviceModelInBackground() {
    auto reloadWithGroupCheck = [] {
        return LumUtility::UpdateDeviceModelWithGroupChangeCheck(APIHelper::GetDeviceMePanelDetails);
    };
    // The resync follows only when the check returns true; otherwise the stored content stays as
    // it is. Nothing is deleted, as false is passed on.
    if (co_await platform::RunOnPool(reloadWithGroupCheck)) co_await HandleResyncInBackground(false);
}

platform::Task<void> App::SwitchToInactiveModeInBackground() {
    // The flag is saved before the cancel request and the awaited deletion, so code that runs
    // meanwhile already finds the device inactive.
    SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, true);
    DownloadingHelper::IsCancelDownloadRequested = true;
    auto deleteAdSchedule = [] { LumUtility::DeleteZevazScheduleWithRetry(); };
    co_await platform::RunOnPool(deleteAdSchedule);
}

platform::Task<void> App::SwitchToActiveModeInBackground() {
    // Cleared before the sync starts, so that work during the sync sees an active device.
    SettingsHelper::SaveLocalStorageValue(C::APP_NOT_ACTIVE, false);
    co_await PerformSync(LumUtility::IsFullSyncNeeded());
}

platform::Task<void> App::ResetAppInBackground() {
    // Requested before the data are cleared, but the end of the batch is not awaited here.
    DownloadingHelper::IsCancelDownloadRequested = true;
    auto clearAll = [] { LumUtility::ClearAppDataAndSettings(false); };
    co_await platform::RunOnPool(clearAll);
    // Comes last, and is skipped if clearing throws.
    co_await DeleteTaskSchedule();
}

}  // namespace lumora
