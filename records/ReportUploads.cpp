/*
 * Sends pending reports to the server and clears them locally once they are accepted. The
 * scheduled kinds share one sequence under the kind's lock: read, stop if empty, post, write the
 * upload time, then purge the very rows or files that were read. Table-backed kinds get this from
 * one template, while panel status, the log and the screenshots spell it out because their bodies
 * or clean-up differ. The on-demand screenshot calls and the configuration post stand outside that
 * scheme: they take no kind lock and write no upload time.
 */
#include "records/ReportUploads.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "foundation/AtomicFileWriter.h"
#include "foundation/LogData.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/RequestBodies.h"
#include "foundation/SettingsHelper.h"
#include "records/ContentPlayBackManager.h"
#include "records/DataCollectionManager.h"
#include "records/DeviceErrorManager.h"
#include "records/FileTimes.h"
#include "records/LogManager.h"
#include "records/PanelStatusManager.h"
#include "records/ReportKindLock.h"
#include "server/APIRequestHeader.h"
#include "server/HttpHelper.h"
#include "server/HttpUploads.h"

namespace lumora::APIHelper {

namespace {

namespace fs = std::filesystem;
using C = LumConstants;

// Appends the query with a question mark, so the path passed in must not carry a query of its own.
std::string PathWithTime(const char* path) { return std::string(path) + "?time=" + HttpHelper::TimeQueryValue(); }

bool ReportingPost(const char* path, const json::Json& body) {
    return HttpHelper::HttpReportingPostService(PathWithTime(path), body, 0, APIRequestHeader());
}

// Post, key and purge of one table-backed kind; nothing happens for no rows.
template <typename Rows, typename Purge>
bool UploadRows(ReportKind kind, const char* detail, const char* path, const char* key, Rows (*read)(),
                bool (*isEmpty)(const Rows&), Purge purge, bool resultWhenEmpty) {
    try {
        // Held from the read to the end of the purge, so a second upload of the kind reads only
        // what the first left behind. The mutex is not recursive: neither the read nor the purge
        // may start an upload of the same kind.
        const std::lock_guard lock(ReportKindLock(kind));
        const Rows rows = read();
        // Leaves before the upload time is written, so a kind with nothing pending stays due and
        // is looked at again on the next pass.
        if (isEmpty(rows)) return resultWhenEmpty;
        if (!ReportingPost(path, json::Json(rows))) return false;
        // Written before the purge: if the purge throws, the result is false although the server
        // has the rows and the kind already counts as uploaded.
        WriteUploadTime(key);
        purge(rows);
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, detail);
        return false;
    }
}

template <typename Row>
bool NoRows(const std::vector<Row>& rows) {
    return rows.empty();
}

// Device errors are read as one record wrapping a list, not as a plain vector, so emptiness is
// judged by the inner list.
bool NoErrors(const LumDeviceError& body) { return body.deviceErrors.empty(); }

// Takes the type from a case-sensitive prefix: "Start_1.png" gives "START", while "start_1.png"
// gives none and is still uploaded, just without a type.
std::optional<std::string> SnapshotTypeOf(const std::string& fileName) {
    if (fileName.starts_with("Start")) return "START";
    if (fileName.starts_with("End")) return "END";
    return std::nullopt;
}

}  // namespace

// The due check parses this text back and compares it with a server-time reference, so both the
// format and the clock used here must match that side.
void WriteUploadTime(const char* key) {
    SettingsHelper::SaveLocalStorageValue(key, LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow()));
}

bool UploadPanelStatus() {
    // The lock is taken here and not in the overload called below, which would otherwise block on
    // a mutex its own thread holds. Direct calls of that overload therefore do not wait for this
    // one.
    const std::lock_guard lock(ReportKindLock(ReportKind::PanelStatus));
    const LumPanelStatus stored = PanelStatusManager::GetPanelStatus();
    if (!UploadPanelStatus(stored)) return false;
    try {
        PanelStatusManager::DeletePanelStatus(stored);
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.UploadPanelStatus");
        return false;
    }
}

bool UploadPanelStatus(const LumPanelStatus& panelStatusObj) {
    try {
        // An empty body is not posted and leaves the upload time as it was; the other overload
        // then returns false without reaching its delete.
        if (panelStatusObj.panels.empty()) return false;
        if (!ReportingPost("/panel/v2/status", json::Json(panelStatusObj))) return false;
        WriteUploadTime(C::PANEL_STATUS_REPORTING_TIME_KEY);
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.UploadPanelStatus");
        return false;
    }
}

bool UploadDeviceError() {
    return UploadRows(ReportKind::DeviceError, "APIHelper.UploadDeviceError", "/device/error",
                      C::DEVICE_ERROR_REPORTING_TIME_KEY, &DeviceErrorManager::GetDeviceError, &NoErrors,
                      [](const LumDeviceError& sent) { DeviceErrorManager::DeleteDeviceError(sent); }, false);
}

bool UploadDataCollection() {
    return UploadRows(ReportKind::DataCollection, "APIHelper.UploadDataCollection", "/dataCollection/v2",
                      C::DATA_COLLECTION_REPORTING_TIME_KEY, &DataCollectionManager::GetDataCollection,
                      &NoRows<LumDataCollection>,
                      [](const std::vector<LumDataCollection>& sent) { DataCollectionManager::DeleteDataCollection(sent); },
                      false);
}

bool UploadPlayBackMedia() {
    return UploadRows(
        ReportKind::PlayBack, "APIHelper.UploadPlayBackMedia", "/analytics/content-playback",
        C::PLAY_BACK_MEDIA_REPORTING_TIME_KEY, &ContentPlayBackManager::GetContentPlayBack,
        &NoRows<LumContentPlayBackReport>,
        [](const std::vector<LumContentPlayBackReport>& sent) { ContentPlayBackManager::DeleteContentPlayBack(sent); },
        true);
}

bool UploadTPAPlayBackMedia() {
    return UploadRows(
        ReportKind::TPAPlayBack, "APIHelper.UploadTPAPlayBackMedia", "/analytics/tpa-playback",
        C::TPA_PLAY_BACK_MEDIA_REPORTING_TIME_KEY, &ContentPlayBackManager::GetPlayBackTPA, &NoRows<LumTPAPlayBackReport>,
        [](const std::vector<LumTPAPlayBackReport>& sent) { ContentPlayBackManager::DeletePlayBackTPA(sent); }, true);
}

bool UploadContentPlayBackError() {
    return UploadRows(ReportKind::PlayBackError, "APIHelper.UploadContentPlayBackError",
                      "/analytics/content-playback/error", C::PLAY_BACK_MEDIA_ERROR_REPORTING_TIME_KEY,
                      &ContentPlayBackManager::GetContentPlayBackError, &NoRows<LumContentPlayBackErrorReport>,
                      [](const std::vector<LumContentPlayBackErrorReport>& sent) {
                          ContentPlayBackManager::DeleteContentPlayBackError(sent);
                      },
                      true);
}

bool UploadDeviceLog() {
    try {
        const std::lock_guard lock(ReportKindLock(ReportKind::DeviceLog));
        // The returned rows serve twice: their times give the period stated in the body, and the
        // same list is purged at the end.
        std::optional<std::vector<LogData>> rows = LogHelper::SaveLogToTextFile();
        if (!rows || rows->empty()) return false;
        std::vector<std::pair<platform::LocalTime, const LogData*>> byTime;
        // Times are parsed so that the order is chronological and not that of the text. Rows
        // logged at 10:05, 09:50 and 10:20 give a period from 09:50 to 10:20. front() and back()
        // below rely on the check above that there is at least one row.
        for (const LogData& row : *rows) byTime.emplace_back(LumExtensions::ToLumDateTime(row.LogTime), &row);
        std::ranges::stable_sort(byTime, {}, &std::pair<platform::LocalTime, const LogData*>::first);
        const DeviceLogBody body{LumUtility::GetServerDeviceId(), C::LOG_FILE_NAME,
                                 LumUtility::GetUnixTimeStamp(byTime.front().first, true),
                                 LumUtility::GetUnixTimeStamp(byTime.back().first, true)};
        // A refused post returns with the export folder and the table rows still in place, so the
        // next upload exports the rows again.
        if (!HttpHelper::HttpPostZippedFolder(PathWithTime("/device-logs"), C::LOG_UPLOAD_FOLDER_NAME,
                                              json::Json(body).dump(), APIRequestHeader()))
            return false;
        WriteUploadTime(C::ERROR_DEVICE_LOG_REPORTING_TIME_KEY);
        // The export folder can go only after the post, which zips its contents; the table rows
        // follow last.
        LumUtility::DeleteSelectedItem(C::LOG_UPLOAD_FOLDER_NAME);
        LogManager::DeleteLog(*rows);
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.UploadDeviceLog");
        return false;
    }
}

bool UploadDeviceSnapshots() {
    try {
        const std::lock_guard lock(ReportKindLock(ReportKind::Snapshots));
        const fs::path folder = LumUtility::LocalFolder() / C::SCREEN_CAPTURE_FOLDER_NAME;
        // A missing folder means nothing to send; without this test the directory iterator would
        // throw and the case would be logged as a failure.
        if (!fs::is_directory(folder)) return false;
        std::vector<std::string> fileNames;
        // The names are fixed once here, and the same list drives the body, the zip and the
        // deletion. A screenshot that appears later is in none of them and waits for the next
        // upload.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && !IsFileBeingWritten(entry.path().filename().string()))
                fileNames.push_back(entry.path().filename().string());
        if (fileNames.empty()) return false;
        // Directory iteration has no defined order; sorting makes the body and the zip list the
        // files in the same repeatable order.
        std::ranges::sort(fileNames);
        LumDeviceSnapshots body{LumUtility::GetServerDeviceId(), {}};
        for (const std::string& name : fileNames)
            body.snapshots.push_back({name, FileCreationUnixTime(folder / name), SnapshotTypeOf(name)});
        if (!HttpHelper::HttpPostZippedFiles(PathWithTime("/device-snapshots"), C::SCREEN_CAPTURE_FOLDER_NAME, fileNames,
                                             json::Json(body).dump(), APIRequestHeader()))
            return false;
        WriteUploadTime(C::DEVICE_SNAPSHOT_REPORTING_TIME_KEY);
        bool deleted = true;
        // One failed deletion does not stop the rest: if the second of three files is locked, the
        // first and third still go and the result is false. A file that is already gone sets no
        // error and counts as deleted.
        for (const std::string& name : fileNames) {
            std::error_code error;
            fs::remove(folder / name, error);
            deleted = deleted && !error;
        }
        std::error_code notEmpty;
        // Removes the folder only when it is empty. With newer or undeleted files inside, the call
        // fails and the error is deliberately ignored, so those files stay.
        fs::remove(folder, notEmpty);
        return deleted;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.UploadDeviceSnapshots");
        return false;
    }
}

bool UploadDeviceSnapshotCurrent(const std::string& uniqueRequestId, std::int64_t timestamp,
                                 const std::string& fileName) {
    // Checked before any request is made, because the name picks the file to send; the exception
    // goes to the caller, as nothing here catches it.
    if (!LumUtility::IsSafeName(fileName)) throw std::invalid_argument("unsafe screenshot name " + fileName);
    if (!HttpHelper::HttpPostFile(PathWithTime("/device-snapshots/now/upload"), C::SCREEN_CAPTURE_CURRENT_FOLDER_NAME,
                                  fileName, uniqueRequestId, timestamp, APIRequestHeader()))
        return false;
    // Deletes the whole folder, not just the file sent, so other files in it go too; a failed post
    // leaves it untouched.
    LumUtility::DeleteSelectedItem(C::SCREEN_CAPTURE_CURRENT_FOLDER_NAME);
    return true;
}

void ReportDeviceSnapshotCurrentError(const std::string& requestId, const std::string& eCode,
                                      const std::string& eReason) {
    // The post's result is not passed on; the caller learns only of exceptions.
    ReportingPost("/device-snapshots/now/error", json::Json(SnapshotRefusalBody{requestId, eCode, eReason}));
}

std::optional<LumResponse> SendDataCollectionConfig(const std::vector<LumDataCollectionConfigOffDays>& offDateTimes) {
    return HttpHelper::HttpPostService<LumResponse>(json::Json(offDateTimes), PathWithTime("/dataCollection/v2/config/all"),
                                                    0, APIRequestHeader(), false);
}

}  // namespace lumora::APIHelper
