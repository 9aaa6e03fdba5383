/*
 * Reloads the device configuration, carries the differences into the running player and hands over
 * the pending configuration records. UpdateConfig gets a before and an after snapshot and, for a
 * pushed change, acts on them in a fixed order: touch content, panel power, schedule, reporting
 * timers, AMQP channel. Recording can end in another UpdateConfig, while a device model reload can
 * end in a resync. The page's coroutines hold a shared pointer to it, so it outlives their awaits.
 */
#include <functional>
#include <stdexcept>
#include <string>

#include "control/TPAPackages.h"
#include "foundation/Enumerations.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/PanelPowerControl.h"
#include "foundation/SettingsHelper.h"
#include "player/ConfigurationUpdate.h"
#include "player/MainPageLogic.h"
#include "player/ReportingTimers.h"
#include "player/UnavailableStep.h"
#include "server/DeviceConfiguration.h"

namespace lumora {
namespace {

using C = LumConstants;

constexpr const char* UPDATE_CONFIG = "MainPage.UpdateConfig";

// The task is not awaited by StartPanelAction, so an exception has to be caught and logged here.
// The control comes in by value: the coroutine's own copy keeps it alive while the action runs.
platform::Task<void> RunPanelAction(std::shared_ptr<PanelPowerControl> control, PanelCommandActionType action) {
    try {
        co_await control->PanelAction(action);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.UpdateConfig => PanelAction");
    }
}

// All panels to one power state, without waiting.
void StartPanelAction(PanelCommandActionType action) {
    const std::shared_ptr<PanelPowerControl> control = PanelPowerControl::Current();
    if (!control) {
        LogHelper::LogMessage("MainPage.UpdateConfig: no panel control, the panels are not switched");
        return;
    }
    platform::Task<void> panelAction = RunPanelAction(control, action);
}

}  // namespace

platform::Task<bool> MainPageLogic::UpdateConfig(bool isPush, bool isNewOnboarding) {
    const auto self = shared_from_this();
    try {
        const ConfigurationChange change = co_await UpdateDeviceConfiguration(isNewOnboarding);
        if (isPush) {
            const ConfigurationSnapshot& before = change.before;
            const ConfigurationSnapshot& after = change.after;
            // Only a filled address that differs from the previous one counts; a removed, blank or
            // unchanged one starts nothing.
            if (after.touchUrl && !LumUtility::IsBlankText(*after.touchUrl) && after.touchUrl != before.touchUrl) {
                if (IsURLTPA(after.touchUrl)) {
                    APIHelper::GetAndSaveTPAPackage();
                } else {
                    platform::Task<void> copyHtml = SyncOrchestrator::CopyHtmlContentToLocalFolder();
                }
            }
            // These two tests look for a change of state: false to true powers on, true to false
            // powers off, and true to true sends nothing, so an unrelated update does not switch
            // the panels again.
            if (!before.insidePanelWindow && after.insidePanelWindow) StartPanelAction(PanelCommandActionType::POWER_ON);
            if (before.insidePanelWindow && !after.insidePanelWindow) StartPanelAction(PanelCommandActionType::POWER_OFF);
            if (change.PanelTimesChanged() || change.OffDaysChanged()) {
                // With before true, after false and changed times, POWER_OFF has been started
                // above, the playing schedule is dropped here and Sync(false) follows.
                if (after.insidePanelWindow) {
                    co_await sync_->HandleResync();
                } else {
                    scheduleMachine_->CleanCurrentSchedule();
                    co_await sync_->Sync(false);
                }
            }
            co_await reporting_->InitializeReportingTimers();
            if (before.rabbitMqOnly != after.rabbitMqOnly) StartRabbitMQCommunication();
        }
        co_return change.received;
    } catch (const std::exception& ex) {
        // A throw in one reaction skips the later ones: after a failed resync neither the timers
        // nor the AMQP channel are touched, and the result is false.
        LogHelper::ExceptionLogging(ex, UPDATE_CONFIG);
    }
    co_return false;
}

void MainPageLogic::HandlePendingConfigData(bool configUpdate, bool isPanelOnTick, bool isPanelOffTick,
                                            std::optional<platform::LocalTime> tickDateTime, bool updateConfigLater) {
    platform::Task<void> pending =
        HandlePendingConfigDataAsync(configUpdate, isPanelOnTick, isPanelOffTick, tickDateTime, updateConfigLater);
}

platform::Task<void> MainPageLogic::HandlePendingConfigDataAsync(bool configUpdate, bool isPanelOnTick,
                                                                 bool isPanelOffTick,
                                                                 std::optional<platform::LocalTime> tickDateTime,
                                                                 bool updateConfigLater) {
    const auto self = shared_from_this();
    try {
        // The lumora:: prefix is needed: without it the name finds the member function, which
        // takes five arguments and returns nothing to await.
        const bool recorded =
            co_await lumora::HandlePendingConfigData(configUpdate, isPanelOnTick, isPanelOffTick, tickDateTime);
        // With isPush false the reload only refreshes the configuration and sets off none of the
        // reactions above.
        if (recorded && updateConfigLater) co_await UpdateConfig(false, false);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.HandlePendingConfigData");
    }
}

platform::Task<void> MainPageLogic::UpdateDeviceModel() {
    const auto self = shared_from_this();
    auto reloadWithGroupCheck = [] {
        return LumUtility::UpdateDeviceModelWithGroupChangeCheck(APIHelper::GetDeviceMePanelDetails);
    };
    if (co_await platform::RunOnPool(reloadWithGroupCheck)) co_await sync_->HandleResync();
    // The settings list is read again whether or not the group changed, and after the resync if
    // there was one.
    if (settingsViewModel_) co_await settingsViewModel_->GetSettingList();
}

}  // namespace lumora
