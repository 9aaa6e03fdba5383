/*
 * Stores the outcome of the last download batch in a state file and answers small questions about
 * downloads from that file, the download list and the settings. Both writers of the state file
 * take a snapshot from one shared SnapshotWriter and hand it back with their records, which gives
 * overlapping writes an order. SaveDownloadInfoStatus copies the live entries first and leaves the
 * blocking write to the pool; the other functions that touch storage block their caller.
 */
#include "download/DownloadBookkeeping.h"

#include "download/ContentIds.h"
#include "download/LargeContentDecryption.h"
#include "download/SnapshotWriter.h"
#include "download/StoredFormat.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityStorage.h"
#include "foundation/SettingsHelper.h"
#include "server/DownloadList.h"
#include "server/DownloadStateServices.h"

namespace lumora::LumUtility {

namespace {

// One writer for the whole process: snapshots order writes only when every write of the file goes
// through the same object. The language makes the first call's construction safe across threads.
SnapshotWriter& StateFileWriter() {
    static SnapshotWriter writer;
    return writer;
}

void WriteStateFile(SnapshotWriter::Snapshot snapshot, const std::vector<DownloadInfoRecord>& records) {
    StateFileWriter().Write(snapshot, [&records] {
        SaveStringToTextFile(json::Json(records).dump(), LumConstants::DOWNLOAD_LAST_TRY_INFO_NAME,
                             DOWNLOAD_INFO_FOLDER_NAME);
    });
}

// A status outside these three means that the batch stopped before the entry had an outcome.
bool IsFinalStatus(const std::string& status) {
    return status == LumConstants::DOWNLOAD_STATUS_FAILED_TEXT ||
           status == LumConstants::DOWNLOAD_STATUS_DOWNLOADED_TEXT ||
           status == LumConstants::DOWNLOAD_STATUS_EXISTING_TEXT;
}

}  // namespace

// The entries are turned into plain records before the coroutine moves to the pool, so the pool
// thread never reads a DownloadInfo that the UI thread may be changing.
platform::Task<void> SaveDownloadInfoStatus(std::vector<std::shared_ptr<DownloadInfo>> list) {
    std::vector<DownloadInfoRecord> records;
    for (const auto& entry : list) records.push_back(entry->ToRecord());
    auto write = [snapshot = StateFileWriter().Take(), records = std::move(records)] {
        WriteStateFile(snapshot, records);
    };
    co_await platform::RunOnPool(write);
}

std::optional<std::vector<DownloadInfoRecord>> ReadDownloadInfoStatus() {
    return ReadJsonFromTextFile<std::vector<DownloadInfoRecord>>(LumConstants::DOWNLOAD_LAST_TRY_INFO_NAME,
                                                                 DOWNLOAD_INFO_FOLDER_NAME);
}

void UpdateAbandonedDownloadInfoStatus() {
    try {
        // Taken before the file is read, so that it is no newer than the records it stands for: a
        // save that takes its snapshot during the read counts as the later one.
        const auto snapshot = StateFileWriter().Take();
        auto records = ReadDownloadInfoStatus();
        // Thrown only to reach the handler below: a missing file is logged like an unreadable one,
        // and no new file is written.
        if (!records) throw std::runtime_error("The download state file does not exist");
        for (DownloadInfoRecord& record : *records) {
            if (IsFinalStatus(record.Status)) continue;
            // Size, bytes and percentage stay as the batch left them.
            record.IsDownloadFailed = true;
            record.IsSkippedFile = false;
            record.Status = LumConstants::DOWNLOAD_STATUS_FAILED_TEXT;
        }
        WriteStateFile(snapshot, *records);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.UpdateAbandonedDownloadInfoStatus");
    }
}

std::vector<ContentProgress> GetAllCurrentContentsProgress(const std::vector<std::shared_ptr<DownloadInfo>>& list) {
    std::vector<ContentProgress> progress;
    for (const auto& entry : list) {
        if (entry->IsSkippedFile()) continue;
        // The report identifies contents by number, so an entry whose FileId does not parse is
        // left out.
        const auto id = ContentIds::Parse(entry->FileId());
        if (!id) continue;
        std::int64_t percent = 0;
        // Multiplying first keeps the integer division from yielding 0: 1500 of 4000 bytes give
        // 150000 / 4000 = 37, the fraction dropped.
        if (entry->FileSize() > 0)
            percent = entry->TotalDownloadedSize() * 100 / entry->FileSize();
        else if (entry->Status() == LumConstants::DOWNLOAD_STATUS_DOWNLOADED_TEXT)
            percent = 100;
        progress.push_back({*id, static_cast<std::int32_t>(percent)});
    }
    return progress;
}

std::vector<std::string> GetDownloadContentIdAsync() {
    std::vector<std::string> ids;
    for (const DownloadContent& entry : APIHelper::ReadDownloadList()) ids.push_back(entry.MediaId);
    return ids;
}

bool IsContentItemUpdated() {
    try {
        const std::vector<std::string> ids = GetDownloadContentIdAsync();
        const std::string last =
            platform::ToText(SettingsHelper::GetLocalStorageValue(LumConstants::LAST_DOWNLOAD_CONTENT_LIST));
        // An empty list or a blank setting has nothing to compare and counts as not updated.
        if (ids.empty() || IsBlankText(last)) return false;
        return !Contains(ids, ContentIds::SplitList(last)).empty();
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.IsContentItemUpdated");
        return false;
    }
}

bool IsPackageDownloading(const std::string& packageName) {
    // Refused first, because a blank name would equal a blank setting.
    if (IsBlankText(packageName)) return false;
    return platform::ToText(SettingsHelper::GetLocalStorageValue(LumConstants::SETTING_APP_PACKAGE_DOWNLOADING_NAME)) ==
           packageName;
}

// The setting is checked before each wait, so the call returns at once when the package is not
// being downloaded. It also returns normally after the last wait, so a caller that must know the
// outcome has to ask IsPackageDownloading again.
platform::Task<void> WaitForDownload(std::string packageName) {
    constexpr int kWaits = 300;
    for (int wait = 0; wait < kWaits && IsPackageDownloading(packageName); ++wait)
        co_await platform::Delay(std::chrono::seconds{1});
}

void InstallDownloadStateServices() {
    // The callbacks are matched by position and must keep the order of DownloadStateServices'
    // fields.
    APIHelper::InstallDownloadStateServices(APIHelper::DownloadStateServices{
        UpdateAbandonedDownloadInfoStatus,
        [](const std::vector<std::int32_t>& largeContentIds) { ClearUnusedDecryptionStatus(largeContentIds); },
        [](std::int32_t contentId) { return IsStoredInChunks(std::to_string(contentId)); }});
}

}  // namespace lumora::LumUtility
