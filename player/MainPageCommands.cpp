/*
 * Carries out remote commands for the page and tells whether each one succeeded. HandleCommands
 * gives the notification text to the shared RemoteCommandHandler together with a callback, and
 * that callback leads each decoded notification into ProcessCommands. There the app status is
 * checked first, then one switch branch does the work, and a successful outcome is reported. Panel
 * commands take a further path through PanelCommand, which chooses between all panels and one
 * panel and records the request in the settings before acting.
 */
#include <chrono>
#include <stdexcept>

#include "control/AppUpgradePackage.h"
#include "control/PanelHelper.h"
#include "control/RemoteCommandHandler.h"
#include "control/TPAPackages.h"
#include "download/DownloadBookkeeping.h"
#include "download/DownloadingHelper.h"
#include "foundation/DeviceSound.h"
#include "foundation/EnumConversions.h"
#include "foundation/Enumerations.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/PanelPowerControl.h"
#include "foundation/SettingsHelper.h"
#include "platform/CompanionLauncher.h"
#include "player/App.h"
#include "player/MainPageLogic.h"
#include "player/ReportingTimers.h"
#include "player/UnavailableStep.h"
#include "records/PanelStatusSampling.h"
#include "records/ReportingHelper.h"
#include "server/DefaultBackgroundImages.h"

namespace lumora {
namespace {

using C = LumConstants;
using P = PushNotificationActionType;

constexpr const char* PROCESS_COMMANDS = "MainPage.ProcessCommands";

// The panel command of commands 13 to 16 and 18 to 21.
std::optional<PanelCommandActionType> PanelCommandOf(P command) {
    // The commands for all panels and for one panel give the same action; which panels are meant
    // is decided separately, by IsIndividualPanelCommand and the panel id.
    switch (command) {
        case P::PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_ON:
        case P::PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_ON: return PanelCommandActionType::POWER_ON;
        case P::PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_OFF:
        case P::PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_OFF: return PanelCommandActionType::POWER_OFF;
        case P::PUSH_ID_CLIENT_TURN_ON_ALL_PANEL_AUDIO:
        case P::PUSH_ID_CLIENT_TURN_ON_INDIVIDUAL_PANEL_AUDIO: return PanelCommandActionType::AUDIO_UNMUTE;
        case P::PUSH_ID_CLIENT_TURN_OFF_ALL_PANEL_AUDIO:
        case P::PUSH_ID_CLIENT_TURN_OFF_INDIVIDUAL_PANEL_AUDIO: return PanelCommandActionType::AUDIO_MUTE;
        // ProcessCommands dereferences the result unchecked, so a panel command added to its case
        // list needs an entry here as well.
        default: return std::nullopt;
    }
}

// This is a numeric range test: the individual-panel ids have to stay contiguous, with the first
// and last ones as named here, because another id placed between them would pass too.
bool IsIndividualPanelCommand(P command) {
    return command >= P::PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_ON &&
           command <= P::PUSH_ID_CLIENT_TURN_OFF_INDIVIDUAL_PANEL_AUDIO;
}

// A command whose service this build lacks is not done.
bool Unavailable(const char* step) {
    LogUnavailableStep(PROCESS_COMMANDS, step);
    return false;
}

// Whether the last package check obtained what it was after: a verified copy of the offered package,
// or nothing newer to fetch.
bool IsPackageCheckDone(const std::optional<std::string>& offeredName) {
    const auto flag = [](const char* key) { return platform::ToBoolean(SettingsHelper::GetLocalStorageValue(key)); };
    // Tested before the name, because after a failed call a missing name does not show that
    // nothing newer exists.
    if (flag(C::SETTING_APP_PACKAGE_API_FAILED)) return false;
    if (!offeredName) return true;
    // The stored name has to match as well, so a package left from an earlier check does not
    // count: with "b.zip" offered and "a.zip" stored the answer is false.
    return flag(C::SETTING_IS_NEW_VERSION_AVAILABLE) &&
           platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_PACKAGE_ZIP_FILE_NAME)) == *offeredName;
}

// The newest package fetched and checked, then installed when the upgrade rules allow; false when
// the check or the download failed.
platform::Task<bool> UpdateApp() {
    auto check = [] { return APIHelper::GetLatestAppPackage(); };
    const std::optional<std::string> offeredName = co_await platform::RunOnPool(check);
    std::string downloading = offeredName.value_or("");
    co_await LumUtility::WaitForDownload(std::move(downloading));
    // Taken before the upgrade check, so the result tells whether the fetch succeeded and not
    // whether anything was installed.
    const bool done = IsPackageCheckDone(offeredName);
    co_await App::CheckAppUpgrade(false);
    co_return done;
}

}  // namespace

// Both channels end here, with isRabbitMQ true from Consumer_Received and false from
// Channel_PushNotificationReceived. The text is taken by value because the callers hold only a
// reference to it, while this coroutine may still need it after they return.
platform::Task<void> MainPageLogic::HandleCommands(std::string notificationJson, bool isRabbitMQ) {
    const std::weak_ptr<MainPageLogic> weak = weak_from_this();
    CommandProcessor process = [weak](const LumCommandNotification& notification) -> platform::Task<bool> {
        // Locked before the first suspension, so the page stays alive until its command ends; if
        // it is already gone, the command counts as not done.
        const auto self = weak.lock();
        if (!self) co_return false;
        co_return co_await self->ProcessCommands(notification.pushId, notification.panelId, notification.uniqueRequestId,
                                                 notification.contentId);
    };
    // The local shared pointer keeps this handler alive over the await, even if Current() changes
    // meanwhile.
    const std::shared_ptr<RemoteCommandHandler> handler = RemoteCommandHandler::Current();
    co_await handler->HandleCommands(notificationJson, isRabbitMQ, process);
}

platform::Task<bool> MainPageLogic::ProcessCommands(std::int32_t commandId, std::optional<std::int32_t> panelId,
                                                    std::optional<std::string> uniqueRequestId,
                                                    std::optional<std::int32_t> contentId) {
    // Keeps the page alive over the awaits below, whoever the caller is.
    const auto self = shared_from_this();
    // An id outside the enumeration becomes the zero value, and it is this value, not the received
    // number, that the status check and the report see.
    const P command = EnumFromValue<P>(commandId).value_or(P{});
    // A command refused here returns false before anything has run, and nothing is reported.
    if (!IsActionAllowedBasedOnAppStatus(static_cast<std::int32_t>(command))) co_return false;
    // Starts as true because many branches have no result of their own: they count as done unless
    // they throw. Branches that can tell, such as UpdateApp or PanelCommand, overwrite it.
    bool outcome = true;
    try {
        switch (command) {
            case P::PUSH_ID_CLIENT_DELETE_CONTENT: co_await sync_->HandleResyncAfterDelete(); break;
            case P::PUSH_ID_CLIENT_UPDATE_APP: outcome = co_await UpdateApp(); break;
            case P::PUSH_ID_CLIENT_DISABLE: co_await SwitchToInactiveMode(); break;
            case P::PUSH_ID_CLIENT_REMOVE: co_await ResetApp(); break;
            case P::PUSH_ID_CLIENT_TURN_OFF_AUDIO: DeviceSound::SetIsMuted(true); break;
            case P::PUSH_ID_CLIENT_FETCH_SCHEDULE_AGAIN: co_await sync_->HandleResync(); break;
            case P::PUSH_ID_CLIENT_REDOWNLOAD_CONFIG: outcome = co_await UpdateConfig(true, false); break;
            case P::PUSH_ID_CLIENT_TURN_ON_AUDIO: DeviceSound::SetIsMuted(false); break;
            case P::PUSH_ID_CLIENT_ENABLE: co_await SwitchToActiveMode(); break;
            case P::PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_ON:
            case P::PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_OFF:
            case P::PUSH_ID_CLIENT_TURN_ON_ALL_PANEL_AUDIO:
            case P::PUSH_ID_CLIENT_TURN_OFF_ALL_PANEL_AUDIO:
            case P::PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_ON:
            case P::PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_OFF:
            case P::PUSH_ID_CLIENT_TURN_ON_INDIVIDUAL_PANEL_AUDIO:
            case P::PUSH_ID_CLIENT_TURN_OFF_INDIVIDUAL_PANEL_AUDIO:
                // The dereference holds because PanelCommandOf covers each of the case labels
                // above. A panel id that comes with an all-panels command is dropped here, so it
                // cannot narrow the command to one panel.
                outcome = co_await PanelCommand(*PanelCommandOf(command), IsIndividualPanelCommand(command) ? panelId : std::nullopt);
                break;
            case P::PUSH_ID_CLIENT_REBOOT:
                if (platform::CompanionLauncher::IsAvailable())
                    outcome = co_await platform::CompanionLauncher::LaunchAsync(C::GROUP_ACTION_RESTART);
                break;
            case P::PUSH_ID_CLIENT_UPDATE_YOUR_DEVICE_MODEL: co_await UpdateDeviceModel(); break;
            case P::PUSH_ID_CLIENT_START_SENDING_DOWNLOAD_PROGRESS:
                DownloadingHelper::DownloadIntermediateProgressStart();
                reporting_->AddTimerToStopContinuousReporting(commandId);
                break;
            case P::PUSH_ID_CLIENT_STOP_SENDING_DOWNLOAD_PROGRESS:
                DownloadingHelper::DownloadIntermediateProgressStop();
                reporting_->RemoveTimerToStopContinuousReporting(commandId);
                break;
            case P::PUSH_ID_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS:
                reporting_->HandleStartSendingDeviceAndPanelStatus();
                break;
            case P::PUSH_ID_CLIENT_STOP_SENDING_DEVICE_AND_PANEL_STATUS:
                reporting_->HandleStopSendingDeviceAndPanelStatus();
                break;
            case P::PUSH_ID_CLIENT_CUSTOMER_DEFAULT_IMAGE_UPLOADED:
            // The braces give fetchImages its own scope; without them the later case labels would
            // jump past its initialization, which does not compile.
            case P::PUSH_ID_CLIENT_CUSTOMER_DEFAULT_IMAGE_LOCAL_SERVER_DOWNLOADED: {
                auto fetchImages = [] { APIHelper::GetDefaultVeltrixBackgroundImages(); };
                // Awaited before the background is set, so that the page chooses from the images
                // after the fetch has ended.
                co_await platform::RunOnPool(fetchImages);
                co_await SetDefaultBackgroundImage();
                break;
            }
            case P::PUSH_ID_CLIENT_SEND_A_SNAPSHOT_NOW:
                outcome = co_await App::HandleCurrentScreenCapture(uniqueRequestId.value_or(""));
                break;
            case P::PUSH_ID_CLIENT_LOCAL_SERVER_HAS_DOWNLOADED_FILES: co_await sync_->HandleContentDownloadFromLocalServer(); break;
            case P::PUSH_ID_CLIENT_REDOWNLOAD_CONTENT_ID: co_await sync_->GetUpdatedContent(contentId.value_or(0)); break;
            case P::PUSH_ID_CLIENT_UPLOAD_LOGS_NOW: ReportingHelper::ProcessReportings(true); break;
            case P::PUSH_ID_CLIENT_TPA_UPDATE: APIHelper::GetAndSaveTPAPackage(); break;
        }
        // Inside the try block on purpose of order: the report follows the work, and an exception
        // from the report itself also turns the outcome to false.
        if (outcome) ReportingHelper::ReportPanelStatusForSuccessfulPush(static_cast<std::int32_t>(command), panelId);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, PROCESS_COMMANDS);
        outcome = false;
    }
    co_return outcome;
}

// Answers false without touching the settings when there is no panel control, or when one panel is
// asked for and the control cannot address it.
platform::Task<bool> MainPageLogic::PanelCommand(PanelCommandActionType action, std::optional<std::int32_t> panelId) {
    const std::shared_ptr<PanelPowerControl> control = PanelPowerControl::Current();
    if (!control) {
        LogHelper::LogMessage("MainPage.ProcessCommands: no panel control, the panel command is not carried out");
        co_return false;
    }
    // No id, 0 and negative ids all mean the whole set: panelId 3 addresses panel 3, while an
    // empty panelId becomes 0 and goes to the call without an id.
    const bool onePanel = panelId.value_or(0) > 0;
    // The call for a single panel is made through PanelHelper, so another kind of control gives
    // null here and can still serve commands for all panels.
    const auto helper = std::dynamic_pointer_cast<PanelHelper>(control);
    if (onePanel && !helper) co_return Unavailable("PanelAction for one panel");
    // The settings store keeps no 64-bit integers: the time stamp is kept as its decimal text.
    SettingsHelper::SaveLocalStorageValue(C::APP_CLIENT_PUSH_FOR_PANEL_TIME,
                                          std::to_string(LumUtility::GetCurrentUnixTimeStamp()));
    // Time and action are stored before the action is awaited, so they remain as the last request
    // even when the action then returns false or throws.
    SettingsHelper::SaveLocalStorageValue(C::APP_CLIENT_PUSH_FOR_PANEL_ACTION, static_cast<std::int32_t>(action));
    if (onePanel) co_return co_await helper->PanelAction(action, *panelId);
    co_return co_await control->PanelAction(action);
}

}  // namespace lumora
