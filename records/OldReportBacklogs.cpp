/*
 * Sends the report files left in local folders and then removes those folders, one report kind
 * after another in a background task. Each sending step reads and posts inside Guarded and deletes
 * its folder outside it. A failed send therefore costs only that backlog, while a folder that
 * cannot be deleted ends the run before the later kinds are handled.
 */
#include "records/OldReportBacklogs.h"

#include <filesystem>
#include <functional>
#include <mutex>

#include "foundation/BackgroundWork.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/RequestBodies.h"
#include "foundation/SettingsHelper.h"
#include "records/FileTimes.h"
#include "records/PlaybackRecords.h"
#include "records/ReportKindLock.h"
#include "records/ReportUploads.h"
#include "records/StatusRecords.h"
#include "server/APIRequestHeader.h"
#include "server/HttpHelper.h"
#include "server/HttpUploads.h"

namespace lumora::APIHelper {

namespace {

namespace fs = std::filesystem;
using C = LumConstants;

// The reading and sending part of a step: a failure is noted and the step goes on to its deletions.
void Guarded(const char* step, const std::function<void()>& send) {
    try {
        send();
    } catch (const std::exception& failure) {
        LogHelper::LogMessage(std::string("APIHelper.CleanOldReporting: ") + step + " backlog not sent: " + failure.what());
    }
}

// A false result becomes an exception, because a backlog that stays on disk would be read and sent
// again by a later run.
void Delete(const char* folderName) {
    if (!LumUtility::DeleteSelectedItem(folderName))
        throw std::runtime_error(std::string("cannot delete the backlog folder ") + folderName);
}

bool Post(const char* path, const json::Json& body) {
    return HttpHelper::HttpReportingPostService(std::string(path) + "?time=" + HttpHelper::TimeQueryValue(), body, 0,
                                                APIRequestHeader());
}

void SendConfigurationRecords() {
    Guarded("configuration", [] {
        const auto records = LumUtility::ReadJsonFromTextFile<std::vector<LumDataCollectionConfigOffDays>>(
            C::DEVICE_OFFDAYS_FILE_NAME, C::DEVICE_OFFDAYS_FOLDER_NAME);
        if (records && !records->empty()) SendDataCollectionConfig(*records);
    });
    Delete(C::DEVICE_OFFDAYS_FOLDER_NAME);
}

void SendDeviceErrors() {
    Guarded("device error", [] {
        const auto errors = LumUtility::ReadJsonFromTextFile<LumDeviceError>(C::DEVICE_ERROR_FILE_NAME, C::DEVICE_ERROR_FOLDER_NAME);
        // The tests run left to right: a file that gives no errors posts nothing, and the upload
        // time is written only when the post succeeds. The device data and panel status steps
        // follow the same pattern.
        if (errors && !errors->deviceErrors.empty() && Post("/device/error", json::Json(*errors)))
            WriteUploadTime(C::DEVICE_ERROR_REPORTING_TIME_KEY);
    });
    Delete(C::DEVICE_ERROR_FOLDER_NAME);
}

void SendDeviceData() {
    Guarded("device data", [] {
        const auto samples = LumUtility::ReadJsonFromTextFile<std::vector<LumDataCollection>>(
            C::DATA_COLLECTION_FILE_NAME, C::DATA_COLLECTION_FOLDER_NAME);
        if (samples && !samples->empty() && Post("/dataCollection", json::Json(*samples)))
            WriteUploadTime(C::DATA_COLLECTION_REPORTING_TIME_KEY);
    });
    Delete(C::DATA_COLLECTION_FOLDER_NAME);
}

// The old log file is moved into the current log folder and sent from there; the current log upload
// waits meanwhile, so that the two never share that folder.
void SendLogFile() {
    // Held until the function returns, because the deletion of the upload folder at the end must
    // be covered as well as the move and the post.
    const std::lock_guard lock(ReportKindLock(ReportKind::DeviceLog));
    Guarded("log", [] {
        const fs::path local = LumUtility::LocalFolder();
        const fs::path file = local / C::LOG_FOLDER_NAME / C::LOG_FILE_NAME;
        // Without an old log file only the deletions below remain to be done.
        if (!fs::is_regular_file(file)) return;
        // The times are read before the move, while the file is still at this path.
        DeviceLogBody body{LumUtility::GetServerDeviceId(), C::LOG_FILE_NAME, FileCreationUnixTime(file),
                           FileModificationUnixTime(file)};
        // The end must lie after the start. Where the file system keeps no creation time, both
        // values are the last change, say 5000 and 5000, and the end becomes 5001.
        if (body.logFileEndTime <= body.logFileStartTime) body.logFileEndTime = body.logFileStartTime + 1;
        if (!LumUtility::MoveFile(C::LOG_FILE_NAME, C::LOG_FOLDER_NAME, C::LOG_UPLOAD_FOLDER_NAME))
            throw std::runtime_error("cannot move the old log file");
        if (HttpHelper::HttpPostZippedFolder(std::string("/device-logs?time=") + HttpHelper::TimeQueryValue(),
                                             C::LOG_UPLOAD_FOLDER_NAME, json::Json(body).dump(), APIRequestHeader()))
            WriteUploadTime(C::ERROR_DEVICE_LOG_REPORTING_TIME_KEY);
    });
    Delete(C::LOG_UPLOAD_FOLDER_NAME);
    // After a successful move no file is left here, so the result is not checked; the call matters
    // when the step failed before the move.
    LumUtility::DeleteFile(C::LOG_FILE_NAME, C::LOG_FOLDER_NAME);
}

void SendPanelStatus() {
    Guarded("panel status", [] {
        const auto status = LumUtility::ReadJsonFromTextFile<LumPanelStatus>(C::PANEL_STATUS_FILE_NAME, C::PANEL_STATUS_FOLDER_NAME);
        if (status && !status->panels.empty() && Post("/panel/status", json::Json(*status)))
            WriteUploadTime(C::PANEL_STATUS_REPORTING_TIME_KEY);
    });
    Delete(C::PANEL_STATUS_FOLDER_NAME);
    // The backup folder is deleted without being read.
    Delete(C::PANEL_STATUS_BACKUP_FOLDER_NAME);
}

void SendProofOfPlay() {
    Guarded("proof of play", [] {
        auto records = LumUtility::ReadJsonFromTextFile<std::vector<LumContentPlayBackReport>>(
            C::CONTENT_PLAY_BACK_FILE_NAME, C::CONTENT_PLAY_BACK_FOLDER_NAME);
        if (!records) return;
        const std::string lastSent =
            platform::ToText(SettingsHelper::GetLocalStorageValue(C::PLAY_BACK_MEDIA_REPORTING_TIME_KEY));
        // Records last played at or before the previous upload are taken as sent. With that upload
        // at 10:00, a record played at 10:00 is dropped and one played at 10:01 stays. A record
        // without contentLastPlayed cannot be compared and stays as well.
        if (!lastSent.empty()) {
            const platform::LocalTime sentUpTo = LumExtensions::ToLumDateTime(lastSent);
            std::erase_if(*records, [&](const LumContentPlayBackReport& record) {
                return record.contentLastPlayed && LumExtensions::ToDateTime(*record.contentLastPlayed) <= sentUpTo;
            });
        }
        // Records without an end time are left out of the post and disappear with the folder.
        std::erase_if(*records, [](const LumContentPlayBackReport& record) { return !record.endTimeOfCampaign; });
        if (!records->empty() && Post("/analytics/content-playback/v2", json::Json(*records)))
            WriteUploadTime(C::PLAY_BACK_MEDIA_REPORTING_TIME_KEY);
    });
    Delete(C::CONTENT_PLAY_BACK_FOLDER_NAME);
}

}  // namespace

void CleanOldReporting() {
    BackgroundWork::Start(
        [] {
            SendConfigurationRecords();
            SendDeviceErrors();
            SendDeviceData();
            // The on/off folder is deleted without sending anything from it.
            Delete(C::ON_OFF_FOLDER_NAME);
            SendLogFile();
            SendPanelStatus();
            SendProofOfPlay();
        },
        "APIHelper.CleanOldReporting");
}

}  // namespace lumora::APIHelper
