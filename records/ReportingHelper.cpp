/*
 * Decides which report kinds are due and starts their uploads. A full pass runs as one background
 * job that takes the kinds one after another; each kind can also be triggered alone, on the
 * calling thread. Unless forced, a kind is sent once its stored upload time is older than the
 * latest daily sync start, and a successful upload moves that time forward, which keeps the kind
 * quiet until the next day's start.
 */
#include "records/ReportingHelper.h"

#include <chrono>

#include "foundation/BackgroundWork.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "records/ReportUploads.h"

namespace lumora::ReportingHelper {

namespace {

using C = LumConstants;

void SendWhenDue(bool forced, const char* key, bool (*upload)()) {
    // Forcing skips the due check altogether, so neither the stored time nor the sync setting is
    // read.
    if (forced || IsReportingNow(key)) upload();
}

}  // namespace

void ProcessReportings(bool isForcefullyUploadingRequest) {
    BackgroundWork::Start(
        [forced = isForcefullyUploadingRequest] {
            ReportDeviceError(forced);
            ReportDataCollection(forced);
            ReportDeviceSnapshot(forced);
            ReportDeviceLog(forced);
            ReportPanelStatus(forced);
            ReportPlayBackMedia(forced);
            ReportPlayBackTPA(forced);
            ReportPlayBackError(forced);
        },
        "ReportingHelper.ProcessReportings");
}

void ReportDeviceError(bool forced) {
    SendWhenDue(forced, C::DEVICE_ERROR_REPORTING_TIME_KEY, &APIHelper::UploadDeviceError);
}

void ReportDataCollection(bool forced) {
    SendWhenDue(forced, C::DATA_COLLECTION_REPORTING_TIME_KEY, &APIHelper::UploadDataCollection);
}

void ReportDeviceSnapshot(bool forced) {
    SendWhenDue(forced, C::DEVICE_SNAPSHOT_REPORTING_TIME_KEY, &APIHelper::UploadDeviceSnapshots);
}

void ReportDeviceLog(bool forced) {
    SendWhenDue(forced, C::ERROR_DEVICE_LOG_REPORTING_TIME_KEY, &APIHelper::UploadDeviceLog);
}

void ReportPanelStatus(bool forced) {
    // The cast names the overload without arguments, the one that reads the stored samples and
    // deletes them after sending.
    SendWhenDue(forced, C::PANEL_STATUS_REPORTING_TIME_KEY, static_cast<bool (*)()>(&APIHelper::UploadPanelStatus));
}

void ReportPlayBackMedia(bool forced) {
    SendWhenDue(forced, C::PLAY_BACK_MEDIA_REPORTING_TIME_KEY, &APIHelper::UploadPlayBackMedia);
}

void ReportPlayBackTPA(bool forced) {
    SendWhenDue(forced, C::TPA_PLAY_BACK_MEDIA_REPORTING_TIME_KEY, &APIHelper::UploadTPAPlayBackMedia);
}

void ReportPlayBackError(bool forced) {
    SendWhenDue(forced, C::PLAY_BACK_MEDIA_ERROR_REPORTING_TIME_KEY, &APIHelper::UploadContentPlayBackError);
}

bool IsReportingNow(const std::string& reportingTimeKey) {
    try {
        const std::string stored = platform::ToText(SettingsHelper::GetLocalStorageValue(reportingTimeKey));
        platform::LocalTime reference = LumExtensions::ToDateTimeFromLumTime(
            platform::ToText(SettingsHelper::ReadSetting(C::SETTING_PLANOGRAM_SYNC_START_TIME_KEY, false)));
        // A start still ahead belongs to the previous day. With a start of 03:00 and a server time
        // of 01:00, the reference is yesterday 03:00, so an upload from yesterday 04:00 is not
        // due; from 03:00 today it is.
        if (reference > LumExtensions::ServerNow()) reference -= std::chrono::days{1};
        // No stored time means no upload has been recorded yet, so the kind is due at once.
        if (LumUtility::IsBlankText(stored)) return true;
        return LumExtensions::ToLumDateTime(stored) < reference;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "ReportingHelper.IsReportingNow");
        // A time that cannot be read or parsed counts as not due; only a forced pass sends the
        // kind then.
        return false;
    }
}

}  // namespace lumora::ReportingHelper
