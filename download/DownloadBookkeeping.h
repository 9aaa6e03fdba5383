#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/DownloadInfo.h"
#include "download/DownloadReportRecords.h"
#include "platform/Task.h"

// The download state that outlives a batch, and the small questions other parts of the player ask
// about downloads. Blocking functions unless they return a Task; Tasks run on the UI thread.
namespace lumora::LumUtility {

// The state file "DownloadInfo/LastTryDownloadInfo.txt": the last batch's entries.
inline constexpr const char* DOWNLOAD_INFO_FOLDER_NAME = "DownloadInfo";

// Writes the state file from the entries as they are now; resumes once it is written. Writes from
// overlapping callers end with the newest entries stored. A failure is logged.
platform::Task<void> SaveDownloadInfoStatus(std::vector<std::shared_ptr<DownloadInfo>> list);
// The stored entries; none when the file is missing or blank. Throws when it is unreadable.
std::optional<std::vector<DownloadInfoRecord>> ReadDownloadInfoStatus();
// Marks every stored entry that a batch left unfinished as failed. Failures are logged.
void UpdateAbandonedDownloadInfoStatus();

// The progress of every entry that is not skipped, in list order; an entry of unknown size counts
// 100 once downloaded, else 0.
std::vector<ContentProgress> GetAllCurrentContentsProgress(const std::vector<std::shared_ptr<DownloadInfo>>& list);

// The "MediaId" of every entry of the download list; empty when there is none.
std::vector<std::string> GetDownloadContentIdAsync();
// Whether the download list and the setting "LastDownloadContentIdList" share an id.
bool IsContentItemUpdated();

// Whether the setting "AppPackageDownloadingName" names the package (never for a blank name).
bool IsPackageDownloading(const std::string& packageName);
// Waits, a second at a time and 5 minutes at most, while the package is being downloaded. UI thread.
platform::Task<void> WaitForDownload(std::string packageName);

// Hands the schedule pass what it asks of the downloads (abandoned entries, stale decryption states).
void InstallDownloadStateServices();

}  // namespace lumora::LumUtility
