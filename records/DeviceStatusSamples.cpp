/*
 * Turns moments of the device's life into rows of the device-data table. DataCollectionIntoLocal
 * builds one sample from settings, network and clock helpers. UpdateDeviceOnOffStatus walks the
 * recorded periods, calls it together with the panel sampling, and deletes the closed periods only
 * after the whole walk.
 */
#include "records/DeviceStatusSamples.h"

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "records/DataCollectionManager.h"
#include "records/DeviceOnOffManager.h"
#include "records/PanelStatusSampling.h"

namespace lumora::APIHelper {

namespace {

using C = LumConstants;

std::optional<std::int64_t> LastSyncTime() {
    const std::string text = platform::ToText(SettingsHelper::GetLocalStorageValue(C::DOWNLOAD_LAST_SYNC_DATETIME));
    // A blank setting means that no sync is known, and the sample then carries no lastSyncTime.
    if (LumUtility::IsBlankText(text)) return std::nullopt;
    return LumUtility::GetUnixTimeStamp(LumExtensions::ToLumDateTime(text), true);
}

}  // namespace

void DataCollectionIntoLocal(bool deviceEncounterError, bool deviceDown, const std::optional<std::string>& statusTime,
                             bool afterOnboard) {
    try {
        const platform::LocalTime sampleTime = !statusTime || LumUtility::IsBlankText(*statusTime)
                                                   ? LumExtensions::ServerNow()
                                                   : LumExtensions::ToLumDateTime(*statusTime);
        // Judged at the sample's own time, not now, so a replayed period is marked by the schedule
        // of its own moment.
        const bool isWeeklyOff = LumUtility::CheckWeeklyOffTime(sampleTime);
        std::optional<std::string> note;
        // The onboarding note wins over the weekly-off note, but isDeviceDown below still follows
        // the weekly-off time: such a sample counts as down even with deviceDown false.
        if (afterOnboard) {
            note = C::REPORT_AFTER_ONBOARDING;
        } else if (isWeeklyOff) {
            note = C::REPORT_WEEKLY_OFF;
        }
        const LumDataCollection sample{
            .lastSyncTime = LastSyncTime(),
            .ipAddress = NetworkUtility::GetIP(),
            .deviceEncounteredError = deviceEncounterError,
            .isDeviceAudioEnabled = !platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::IS_MUTED)),
            .timeOfStatus = LumUtility::GetUnixTimeStamp(sampleTime, true),
            .isDeviceDown = isWeeklyOff || deviceDown,
            .currentBuildVersion = LumUtility::GetAppCurrentVersion(),
            .timeZone = LumUtility::GetTimeZone(),
            .deviceAdditionalInfo = note,
            .rowId = 0};
        DataCollectionManager::AddDataCollection(sample);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.DataCollectionIntoLocal");
    }
}

platform::Task<void> UpdateDeviceOnOffStatus() {
    auto readPeriods = [] { return DeviceOnOffManager::GetDeviceOnOff(); };
    const std::vector<DeviceOnOffTime> periods = co_await platform::RunOnPool(readPeriods);
    for (const DeviceOnOffTime& period : periods) {
        const platform::LocalTime start = LumExtensions::ToLumDateTime(period.startTime);
        // The reference to period holds because the coroutine awaits each pool step before the
        // loop moves on.
        auto deviceUp = [&period] { DataCollectionIntoLocal(false, false, period.startTime, false); };
        // An open period has no end to report, so only its start is stored: the panels as for a
        // device just turned on, then the device as up.
        if (LumUtility::IsBlankText(period.closeTime)) {
            co_await LumUtility::PanelStatusCollectionIntoLocal(start, false, true, false);
            co_await platform::RunOnPool(deviceUp);
            continue;
        }
        const platform::LocalTime close = LumExtensions::ToLumDateTime(period.closeTime);
        auto deviceDown = [&period] { DataCollectionIntoLocal(false, true, period.closeTime, false); };
        // A period from 08:00 to 18:00 gives a down sample and default panel rows for 18:00, then
        // an up sample for 08:00. Insertion order is thus not time order; each row carries its own
        // time.
        co_await platform::RunOnPool(deviceDown);
        co_await LumUtility::PanelStatusCollectionIntoLocal(close, false, false, false);
        co_await platform::RunOnPool(deviceUp);
    }
    auto removeClosed = [] { DeviceOnOffManager::DeleteDeviceOnOff(); };
    co_await platform::RunOnPool(removeClosed);
}

}  // namespace lumora::APIHelper
