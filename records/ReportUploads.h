#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DeviceRecords.h"
#include "foundation/ReportRecords.h"
#include "records/StatusRecords.h"

// The report uploads: each reads what is pending of its kind, posts it and, only when the server
// answered 200, writes the kind's upload-time key and purges exactly what it sent (rows by rowid,
// screenshots by file name); rows and files added meanwhile stay for the next upload. Uploads of one
// kind run one at a time. Blocking: call them from the thread pool. Each logs its own failures and
// reports false, except where noted.
namespace lumora::APIHelper {

// The stored panel-status samples. Failures of reading the table reach the caller.
bool UploadPanelStatus();
// Posts the body (at least one panel) and writes the key; removes no stored sample.
bool UploadPanelStatus(const LumPanelStatus& panelStatusObj);
bool UploadDeviceError();
bool UploadDataCollection();
// The three playback kinds report true when nothing is pending.
bool UploadPlayBackMedia();
bool UploadTPAPlayBackMedia();
bool UploadContentPlayBackError();
// The log table exported to "DeviceLog/LumLogFile.txt" and posted zipped.
bool UploadDeviceLog();
// The files directly in "ScreenCapture" but those still being written, posted zipped; true when every
// file sent was deleted.
bool UploadDeviceSnapshots();

// The on-demand screenshot "ScreenCaptureCurrent/<fileName>"; on success the folder is deleted.
// Failures reach the caller.
bool UploadDeviceSnapshotCurrent(const std::string& uniqueRequestId, std::int64_t timestamp,
                                 const std::string& fileName);
// Why the on-demand screenshot was not taken. Failures reach the caller.
void ReportDeviceSnapshotCurrentError(const std::string& requestId, const std::string& eCode,
                                      const std::string& eReason);
// Posts the daily configuration records; the server's envelope, none when none came. Failures
// reach the caller.
std::optional<LumResponse> SendDataCollectionConfig(const std::vector<LumDataCollectionConfigOffDays>& offDateTimes);

// The server-corrected now as an upload-time key stores it.
void WriteUploadTime(const char* key);

}  // namespace lumora::APIHelper
