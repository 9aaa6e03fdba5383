/*
 * Decides whether a full sync is due by comparing the stored start, success and retry times with
 * the latest daily start and the server-corrected now. A day without a started sync makes one due
 * at once. After that, a sync that has not succeeded is due again when its retry moment arrives,
 * until the failure count passes its limit. Only the opening of a new sync day writes settings
 * here.
 */
#include "foundation/LumUtilitySyncState.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"

namespace lumora::LumUtility {

namespace {

using C = LumConstants;
using platform::LocalTime;


std::string FlatText(const char* key) { return platform::ToText(SettingsHelper::GetLocalStorageValue(key)); }

// The latest daily start not later than now.
LocalTime LatestDailyStart() {
    const LocalTime start = LumExtensions::ToDateTimeFromLumTime(
        platform::ToText(SettingsHelper::ReadSetting(C::SETTING_PLANOGRAM_SYNC_START_TIME_KEY, false)));
    return start > LumExtensions::ServerNow() ? start - std::chrono::days{1} : start;
}

// The stored retry moment, or the one the failure count gives after the last full-sync start.
LocalTime RetryMoment(int failedCount) {
    const std::string stored = FlatText(C::DOWNLOAD_RETRY_SCHEDULE_DATETIME);
    if (!IsBlankText(stored)) return LumExtensions::ToLumDateTime(stored);
    // Not blank on the path from IsFullSyncNeeded, which gets here only after
    // IsFullSyncPending(false) found a stored start.
    const LocalTime lastStart = LumExtensions::ToLumDateTime(FlatText(C::DOWNLOAD_LAST_FULL_SYNC_DATETIME));
    // A sync that started but has neither succeeded nor counted a failure has count 0 and is given
    // the first retry delay.
    return LumExtensions::AddMinutesInExponentialFormat(lastStart, 2, std::max(failedCount, 1));
}

}  // namespace

bool IsLastSyncFailed() {
    return platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::DOWNLOAD_IS_LAST_SYNC_FAILED));
}

bool IsFullSyncPending(bool success) {
    const std::string last =
        FlatText(success ? C::DOWNLOAD_LAST_FULL_SYNC_SUCCESS_DATETIME : C::DOWNLOAD_LAST_FULL_SYNC_DATETIME);
    if (IsBlankText(last)) return true;
    return LumExtensions::ToLumDateTime(last) < LatestDailyStart();
}

bool IsFullSyncNeeded() {
    try {
        if (IsFullSyncPending(false)) {
            SettingsHelper::SaveLocalStorageValue(C::DOWNLOAD_FAILED_COUNT_AFTER_SYNC_TIME, std::int32_t{0});
            // RetryMoment prefers a stored moment, so one left from the previous sync day has to
            // be cleared along with the count.
            SettingsHelper::SaveLocalStorageValue(C::DOWNLOAD_RETRY_SCHEDULE_DATETIME, std::string{});
            return true;
        }
        // A success since the daily start closes the sync day, whatever the failure count says.
        if (!IsFullSyncPending(true)) return false;
        const int failedCount =
            platform::ToInt32(SettingsHelper::GetLocalStorageValue(C::DOWNLOAD_FAILED_COUNT_AFTER_SYNC_TIME));
        if (failedCount > C::DOWNLOAD_FAILED_BATCH_EXPONENT_MAX_RETRY) return false;
        return RetryMoment(failedCount) <= LumExtensions::ServerNow();
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.IsFullySyncNeeded");
        return false;
    }
}

}  // namespace lumora::LumUtility
