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
        const bool isWeeklyOff = LumUtility::CheckWeeklyOffTime(sampleTime);
        std::optional<std::string> note;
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

void UpdateDeviceOnOffStatus() {
    for (const DeviceOnOffTime& period : DeviceOnOffManager::GetDeviceOnOff()) {
        const platform::LocalTime start = LumExtensions::ToLumDateTime(period.startTime);
        if (LumUtility::IsBlankText(period.closeTime)) {
            LumUtility::PanelStatusCollectionIntoLocal(start, false, true, false);
            DataCollectionIntoLocal(false, false, period.startTime, false);
            continue;
        }
        const platform::LocalTime close = LumExtensions::ToLumDateTime(period.closeTime);
        DataCollectionIntoLocal(false, true, period.closeTime, false);
        LumUtility::PanelStatusCollectionIntoLocal(close, false, false, false);
        DataCollectionIntoLocal(false, false, period.startTime, false);
    }
    DeviceOnOffManager::DeleteDeviceOnOff();
}

}  // namespace lumora::APIHelper
