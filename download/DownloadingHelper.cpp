/*
 * Runs a download batch from the stored list to the final report. DownloadContents admits one
 * batch at a time, ProcessDownloads turns the list into entries and fetches the absent files a few
 * at once, and DoDownload retries each of them. SaveDownloadStatus then counts the failed entries,
 * and that count decides between the success and the failure report and what the sync bookkeeping
 * stores. The batch state belongs to the UI thread; work sent to the pool gets copies or returns
 * values. Cancelling only sets a flag that the running code looks at.
 */
#include "download/DownloadingHelper.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "download/ContentFiles.h"
#include "download/ContentIds.h"
#include "download/DownloadAnalytics.h"
#include "download/DownloadBookkeeping.h"
#include "download/DownloadProgressText.h"
#include "download/DownloadSlots.h"
#include "download/FileDownload.h"
#include "download/StoredMediaKeys.h"
#include "foundation/BackgroundWork.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityDocuments.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityStorage.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/MediaFileName.h"
#include "foundation/SettingsHelper.h"
#include "platform/DispatcherTimer.h"
#include "server/DownloadContent.h"
#include "server/SchedulePass.h"
#include "server/TransportLog.h"

namespace lumora {

std::atomic<bool> DownloadingHelper::IsDownloadingInProgress{false};
std::atomic<bool> DownloadingHelper::IsCancelDownloadRequested{false};
// Bytes counted since the last progress report. A report takes the count and sets it to 0 in one
// step, so bytes added meanwhile fall into the next report.
std::atomic<std::int64_t> DownloadingHelper::DownloadedBytes{0};

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kToastTitle = "Lumora";
constexpr const char* kCancelledReason = "Content download forcefully cancelled.";
constexpr auto kProgressInterval = seconds{LumConstants::DOWNLOAD_PROGRESS_REPORTING_DURATION};

// The process-wide state of the pipeline, touched on the UI thread only.
struct BatchState {
    // All entries of the list, with the present and the invalid ones. It stays after the batch,
    // until a later one has read a list.
    std::vector<std::shared_ptr<DownloadInfo>> fileInfoList;
    // The content ids that the batch's reports name: first the files to fetch, after a failure
    // only the failed ones.
    std::vector<std::int32_t> progressContentList;
    // FileIds of listed files that were not present at the start. DoDownload removes an id when
    // its attempts are over, whether or not they succeeded.
    std::vector<std::string> pendingDownloads;
    // Set by the first batch and not reset afterwards.
    bool hasPendingDownloadList = false;
    PendingEncryptionList pendingEncryptions;
    int failedFileCount = 0;
    // The listed content ids of entries whose file cannot be named, for the failure report.
    std::map<const DownloadInfo*, std::int32_t> unnamedEntryIds;
    std::function<void()> deviceErrorUpload;
    std::unique_ptr<platform::DispatcherTimer> progressTimer;
    // Only compared with the current dispatcher, never dereferenced, as that dispatcher may be
    // gone.
    const platform::Dispatcher* progressTimerDispatcher = nullptr;
};

// Never destroyed: a timer must not outlive its dispatcher at process exit.
BatchState& State() {
    static BatchState& state = *new BatchState;
    return state;
}

// A download-list entry with what the last batch left of it.
struct ListedFile {
    DownloadContent content;
    std::string url;
    std::string fileId;
    // True when fileId is a plain file name and also parses as a content id.
    bool validId = false;
    // Filled only when the file counts as present, so having a value means that there is nothing
    // to fetch.
    std::optional<DownloadInfoRecord> last;
};

// Text of nothing but blanks gives an empty string; the early return keeps npos out of substr.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The stored entry for the file when it counts as present.
std::optional<DownloadInfoRecord> PresentEntry(const std::optional<std::vector<DownloadInfoRecord>>& state,
                                               const std::string& fileId) {
    if (!state) return std::nullopt;
    // With duplicate ids the first stored entry decides.
    const auto found = std::ranges::find(*state, fileId, &DownloadInfoRecord::FileId);
    if (found == state->end()) return std::nullopt;
    if (found->Status != LumConstants::DOWNLOAD_STATUS_EXISTING_TEXT &&
        found->Status != LumConstants::DOWNLOAD_STATUS_DOWNLOADED_TEXT)
        return std::nullopt;
    std::error_code error;
    // The stored status is not enough, as the file may have been removed since. A failed check
    // counts as absent too, which leads to a new fetch.
    if (!fs::exists(ContentFiles::Folder() / fileId, error)) return std::nullopt;
    return *found;
}

// An unreadable state file does not stop the batch: without it no file counts as present, and
// every valid one is fetched.
std::optional<std::vector<DownloadInfoRecord>> ReadStateFile() {
    try {
        return LumUtility::ReadDownloadInfoStatus();
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "DownloadingHelper.IsContentFileAlreadyExistAsync");
        return std::nullopt;
    }
}

// The download list with each file's FileId and its last stored outcome; none without a list.
std::optional<std::vector<ListedFile>> ReadListedFiles() {
    const auto text =
        LumUtility::ReadTextFile(LumConstants::DOWNLOAD_LIST_FILE_NAME, LumConstants::DOWNLOAD_LIST_FOLDER_NAME);
    const auto list = LumUtility::JsonDocumentFromText<std::vector<DownloadContent>>(text);
    // No list is kept apart from an empty one: the first ends the batch before the old entries are
    // replaced, the second replaces them with nothing.
    if (!list) return std::nullopt;
    const auto state = ReadStateFile();
    std::vector<ListedFile> files;
    for (const DownloadContent& content : *list) {
        ListedFile file{content, Trimmed(content.MediaURL), {}, false, std::nullopt};
        file.fileId = LumUtility::MediaFileName(file.url);
        // The id serves as a file name in the content folder and as a number in the reports, so it
        // has to pass both tests.
        file.validId = ContentFiles::IsPlainFileName(file.fileId) && ContentIds::Parse(file.fileId).has_value();
        if (file.validId) file.last = PresentEntry(state, file.fileId);
        files.push_back(std::move(file));
    }
    return files;
}

// Gives the entry one of three starts: present (existing, skipped), to be fetched (in progress) or
// invalid (failed, with a reason). The invalid case comes last and overwrites the status set
// before it.
std::shared_ptr<DownloadInfo> NewEntry(const ListedFile& file) {
    auto entry = std::make_shared<DownloadInfo>();
    entry->SetFileName(LumUtility::GetContentDisplayName(file.content));
    entry->SetFileId(file.fileId);
    entry->SetFileURL(file.url);
    entry->SetIsDownloadFailed(false);
    entry->SetIsSkippedFile(file.last.has_value());
    entry->SetStatus(file.last ? LumConstants::DOWNLOAD_STATUS_EXISTING_TEXT
                               : LumConstants::DOWNLOAD_STATUS_PROGRESS_TEXT);
    entry->SetProgressVisibility(Visibility::Collapsed);
    entry->SetProgress(std::make_shared<ProgressHelper>());
    // Both numbers come from the stored entry, not from the new list, whose size may differ or be
    // missing.
    entry->SetProgressPercentage(
        file.last ? DownloadProgressText::Percentage(file.last->TotalDownloadedSize, file.last->FileSize) : 0);
    entry->SetFileSize(file.content.MediaSize.value_or(0));
    entry->SetMediaHex(file.content.MediaHex);
    entry->SetMediaExtension(file.content.MediaExtention);
    if (!file.validId) {
        // The query is cut from the address, since this text goes to the log, the state file and
        // the failure report.
        const std::string reason =
            "Invalid file id \"" + file.fileId + "\" in media address " + server::WithoutQuery(file.url);
        LogHelper::LogMessage("Download list entry not fetched: " + reason);
        entry->SetIsDownloadFailed(true);
        entry->SetStatus(LumConstants::DOWNLOAD_STATUS_FAILED_TEXT);
        entry->SetFailureReason(reason);
    }
    return entry;
}

bool IsToFetch(const DownloadInfo& entry) {
    return entry.Status() == LumConstants::DOWNLOAD_STATUS_FAILED_TEXT ||
           entry.Status() == LumConstants::DOWNLOAD_STATUS_PROGRESS_TEXT;
}

// Keeps the list's order; the first failed entry supplies the reason that is reported for the
// batch.
std::vector<std::shared_ptr<DownloadInfo>> FailedEntries(const std::vector<std::shared_ptr<DownloadInfo>>& list) {
    std::vector<std::shared_ptr<DownloadInfo>> failed;
    std::ranges::copy_if(list, std::back_inserter(failed), [](const auto& entry) { return entry->IsDownloadFailed(); });
    return failed;
}

void StartProgressReport(std::int64_t bitsPerSecond) {
    // Collected here on the UI thread; the background work owns the result and does not touch the
    // entries.
    auto progress = LumUtility::GetAllCurrentContentsProgress(State().fileInfoList);
    BackgroundWork::Start([progress = std::move(progress),
                           bitsPerSecond] { APIHelper::DownloadIntermediatePosition(progress, bitsPerSecond); },
                          "APIHelper.DownloadIntermediatePosition");
}

void ProgressTimer_Tick() {
    if (!DownloadingHelper::IsDownloadingInProgress) return;
    // Bytes since the last report become bits per second. Were the interval 60 seconds, 7500000
    // bytes would give 60000000 / 60 = 1000000.
    StartProgressReport(DownloadingHelper::DownloadedBytes.exchange(0) * 8 / kProgressInterval.count());
}

// The sync bookkeeping at the end of a batch; a schedule pass that left something out fails the sync
// as a failed file does, so that it is tried again.
void StoreBatchEnd(bool isFullSync, int failedFiles, platform::LocalTime now) {
    using Settings = SettingsHelper;
    const int failed = failedFiles + (APIHelper::LastSchedulePassIncomplete() ? 1 : 0);
    const std::string nowText = LumExtensions::ToLumDateTimeString(now);
    Settings::SaveLocalStorageValue(LumConstants::DOWNLOAD_LAST_SYNC_DATETIME, nowText);
    if (isFullSync) Settings::SaveLocalStorageValue(LumConstants::DOWNLOAD_LAST_FULL_SYNC_DATETIME, nowText);
    Settings::SaveLocalStorageValue(LumConstants::DOWNLOAD_IS_LAST_SYNC_FAILED, failed > 0);
    if (failed > 0) {
        // A failed sync that is not a full one leaves the failure count and the retry time alone.
        if (!isFullSync) return;
        // Counts the full syncs that failed in a row: the new count is stored and also goes into
        // the next retry time, and a successful full sync sets it back to 0.
        const std::int32_t failedSyncs =
            platform::ToInt32(Settings::GetLocalStorageValue(LumConstants::DOWNLOAD_FAILED_COUNT_AFTER_SYNC_TIME)) + 1;
        Settings::SaveLocalStorageValue(LumConstants::DOWNLOAD_FAILED_COUNT_AFTER_SYNC_TIME, failedSyncs);
        Settings::SaveLocalStorageValue(
            LumConstants::DOWNLOAD_RETRY_SCHEDULE_DATETIME,
            LumExtensions::ToLumDateTimeString(LumExtensions::AddMinutesInExponentialFormat(now, 2, failedSyncs)));
        return;
    }
    Settings::SaveLocalStorageValue(LumConstants::DOWNLOAD_LAST_SYNC_SUCCESS_DATETIME, nowText);
    if (!isFullSync) return;
    Settings::SaveLocalStorageValue(LumConstants::DOWNLOAD_LAST_FULL_SYNC_SUCCESS_DATETIME, nowText);
    Settings::SaveLocalStorageValue(LumConstants::DOWNLOAD_FAILED_COUNT_AFTER_SYNC_TIME, std::int32_t{0});
    // A blank time removes the retry that an earlier failure had planned.
    Settings::SaveLocalStorageValue(LumConstants::DOWNLOAD_RETRY_SCHEDULE_DATETIME, std::string());
}

}  // namespace

// Refers to the live list, which the next batch clears and refills; a caller that needs it across
// a suspension should copy it.
const std::vector<std::shared_ptr<DownloadInfo>>& DownloadingHelper::DownloadFileInfoList() {
    return State().fileInfoList;
}
const std::vector<std::string>& DownloadingHelper::PendingDownloadFileList() { return State().pendingDownloads; }
PendingEncryptionList& DownloadingHelper::PendingEncryptionFileList() { return State().pendingEncryptions; }
const std::vector<std::int32_t>& DownloadingHelper::DownloadProgressContentList() {
    return State().progressContentList;
}
int DownloadingHelper::FailedFileCount() { return State().failedFileCount; }

// Replaces the upload set before. An empty function is allowed, as it is tested before it is
// started after a failed batch.
void DownloadingHelper::InstallDeviceErrorUpload(std::function<void()> upload) {
    State().deviceErrorUpload = std::move(upload);
}

platform::Task<void> DownloadingHelper::DownloadContents(bool isFullSync) {
    // Started ahead of the check for a running batch, so kept reports are sent even when this call
    // goes no further.
    BackgroundWork::Start([] { APIHelper::ReportPendingDownloadAnalytics(); },
                          "APIHelper.ReportPendingDownloadAnalytics");
    // A background sync may start a batch from its own thread; the batch's state lives on the UI thread.
    if (!platform::Dispatcher::Current().HasThreadAccess()) co_await platform::ResumeOnDispatcher();
    // Tests and sets in one step. The resets below must follow it, or a refused call would wipe
    // the byte count and the cancel request of the batch that is running.
    if (IsDownloadingInProgress.exchange(true)) co_return;
    DownloadedBytes = 0;
    IsCancelDownloadRequested = false;
    BatchState& state = State();
    try {
        const int failed = co_await ProcessDownloads();
        LumEventListner::RaiseDownloadCompletedEvent();
        // Read once, so that all times stored for this batch agree.
        const platform::LocalTime now = LumExtensions::ServerNow();
        if (failed > 0) {
            // Until now the list held every file that was to be fetched; the failure report names
            // only the failed ones.
            state.progressContentList.clear();
            LumUtility::ShowToast(kToastTitle, std::to_string(failed) + " item failed. ");
            const auto failedEntries = FailedEntries(state.fileInfoList);
            std::string reason = failedEntries.empty() ? "" : failedEntries.front()->FailureReason().value_or("");
            // A cancelled batch reports the cancellation instead of the first file's own failure.
            if (IsCancelDownloadRequested) reason = kCancelledReason;
            for (const auto& entry : failedEntries) {
                // The id normally comes from the file name; an entry with an invalid name falls
                // back on the id it was listed under. With neither it is left out of the report.
                if (const auto id = ContentIds::Parse(entry->FileId())) {
                    state.progressContentList.push_back(*id);
                } else if (const auto listed = state.unnamedEntryIds.find(entry.get());
                           listed != state.unnamedEntryIds.end()) {
                    state.progressContentList.push_back(listed->second);
                }
            }
            DownloadStartedIntimation(state.progressContentList, "END_FAILURE", reason,
                                      GetPercentageOfDownloadedFile(state.fileInfoList),
                                      LumUtility::GetAllCurrentContentsProgress(state.fileInfoList));
        } else {
            // When every file was present the list is empty, and DownloadStartedIntimation sends
            // nothing.
            DownloadStartedIntimation(state.progressContentList, "END_SUCCESS", "", "", std::nullopt);
        }
        auto store = [isFullSync, failed, now] { StoreBatchEnd(isFullSync, failed, now); };
        // Awaited while the batch still counts as running, so that the next one cannot start
        // before the sync times are stored.
        co_await platform::RunOnPool(store);
        if (failed > 0 && state.deviceErrorUpload)
            BackgroundWork::Start(state.deviceErrorUpload, "APIHelper.UploadDeviceError");
        // Raised in addition to the completed event, and after it.
        if (IsCancelDownloadRequested) LumEventListner::RaiseDownloadCancelledEvent();
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "DownloadHelper.DownloadContents", LumConstants::ERROR_DOWNLOAD_FAILED);
    }
    // Also reached after a logged exception; if the flag stayed set, every later batch would be
    // refused.
    IsDownloadingInProgress = false;
}

// Stops nothing by itself: DoDownload makes no further retry once it sees the flag. The next batch
// clears it, so a request made between batches has no effect.
void DownloadingHelper::CancelDownload() { IsCancelDownloadRequested = true; }

// Writes the settings on the calling thread, without starting a batch.
void DownloadingHelper::StoreSyncEnd(bool isFullSync, int failed, platform::LocalTime now) {
    StoreBatchEnd(isFullSync, failed, now);
}

// Returns the failure count that SaveDownloadStatus last set. Every step up to the list is read
// only resets state, so a batch without a list ends with 0 and leaves the previous entries in
// view.
platform::Task<int> DownloadingHelper::ProcessDownloads() {
    BatchState& state = State();
    state.failedFileCount = 0;
    // A batch without a list reports nothing, not the ids of the batch before it.
    state.progressContentList.clear();
    state.pendingEncryptions.Clear();
    state.pendingDownloads.clear();
    state.hasPendingDownloadList = true;
    try {
        auto read = [] { return ReadListedFiles(); };
        const auto files = co_await platform::RunOnPool(read);
        if (!files) co_return 0;

        // Cleared together: the map's keys are the addresses of these entries, and a leftover key
        // could match a new entry at the same address.
        state.fileInfoList.clear();
        state.unnamedEntryIds.clear();
        std::vector<std::shared_ptr<DownloadInfo>> workList;
        for (const ListedFile& file : *files) {
            auto entry = NewEntry(file);
            state.fileInfoList.push_back(entry);
            if (!file.validId) {
                if (const auto id = ContentIds::Parse(file.content.MediaId)) state.unnamedEntryIds[entry.get()] = *id;
                // An invalid entry is neither pending nor fetched, but it stays in the list and so
                // counts as failed at the end.
                continue;
            }
            if (!file.last) state.pendingDownloads.push_back(file.fileId);
            if (IsToFetch(*entry)) workList.push_back(entry);
        }
        LumEventListner::RaiseDownloadingStartEvent();
        state.progressContentList.clear();
        // Stored before the first fetch, so that a batch cut short leaves its unfinished entries
        // on disk for UpdateAbandonedDownloadInfoStatus to mark.
        co_await LumUtility::SaveDownloadInfoStatus(state.fileInfoList);
        if (workList.empty()) {
            // Still needed without any work, because it counts the invalid entries and stores the
            // numbers of downloaded and skipped files.
            co_await SaveDownloadStatus();
            // Entries that cannot be fetched fail a batch of their own.
            if (state.failedFileCount > 0) {
                // The failure report that follows reads the batch id from this setting and would
                // otherwise carry that of an earlier batch.
                auto newBatchId = [] {
                    SettingsHelper::SaveLocalStorageValue(LumConstants::DOWNLOAD_RANDOM_NUMBER,
                                                          LumUtility::GetRandomString());
                };
                co_await platform::RunOnPool(newBatchId);
            }
            co_return state.failedFileCount;
        }

        // The parsed id is used unchecked: entries with an invalid one were passed over above.
        for (const auto& entry : workList) state.progressContentList.push_back(*ContentIds::Parse(entry->FileId()));
        // Without usable keys no file can be stored: the batch fails once with the reason, untried.
        if (const std::string problem = StoredMediaKeys::CurrentProblem(); !problem.empty()) {
            LogHelper::LogMessage("Download batch not started: " + problem);
            for (const auto& entry : workList) co_await SetFailedStatus(entry, problem);
            co_await SaveDownloadStatus();
            co_return state.failedFileCount;
        }
        auto begin = [] {
            SettingsHelper::SaveLocalStorageValue(LumConstants::DOWNLOAD_RANDOM_NUMBER, LumUtility::GetRandomString());
            return PendingEncryptionList::ReadSetting();
        };
        // The new batch id has to be stored before the START report below, which reads it from the
        // settings.
        const std::vector<std::string> pending = co_await platform::RunOnPool(begin);
        DownloadStartedIntimation(state.progressContentList, "START", "", "", std::nullopt);
        LumUtility::ShowToast(kToastTitle, "Content downloading started ");
        state.pendingEncryptions.Append(pending);

        // Declared before the tasks that refer to it, so that it is destroyed after them.
        DownloadSlots slots(LumConstants::DOWNLOAD_MAX_FILE_ONE_TIME);
        std::vector<platform::Task<void>> downloads;
        for (const auto& entry : workList) {
            // Waits before the task is made. With a limit of 3, the fourth file starts once one of
            // the first three has ended. The vector keeps the running tasks alive.
            co_await slots.FreeSlot();
            downloads.push_back(slots.Run(DoDownload(entry)));
        }
        // The tasks are not awaited one by one; whether a file failed is read from its entry, so
        // one failure does not hold up the others.
        co_await slots.AllDone();
        downloads.clear();

        co_await SaveDownloadStatus();
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "DownloadingHelper.DownloadContents", LumConstants::ERROR_DOWNLOAD_FAILED);
    }
    co_return state.failedFileCount;
}

// Makes one attempt and then up to DOWNLOAD_RETRY_COUNT retries, a second apart, while the entry
// is marked as failed and nobody has cancelled.
platform::Task<void> DownloadingHelper::DoDownload(std::shared_ptr<DownloadInfo> downloadItem) {
    co_await DownloadRequestAsync(downloadItem, false);
    for (int retry = 0; retry < LumConstants::DOWNLOAD_RETRY_COUNT && downloadItem->IsDownloadFailed() &&
                        !IsCancelDownloadRequested;) {
        co_await platform::Delay(seconds{1});
        co_await DownloadRequestAsync(downloadItem, true);
        // A checksum mismatch ends the retries earlier. The counter starts at 0, so with a special
        // count of 2 the loop stops after the fourth retry, when it is 3.
        if (retry > LumConstants::DOWNLOAD_RETRY_COUNT_SPECIAL &&
            downloadItem->FailureReason() == LumConstants::DOWNLOAD_FAILED_REASON_MD5_MISMATCH)
            break;
        ++retry;
    }
    // Raised for failed files too, and before the id leaves the pending list, so a handler still
    // finds the file there.
    LumEventListner::RaiseFileDownloadingCompletedEvent(downloadItem);
    std::erase(State().pendingDownloads, downloadItem->FileId());
}

platform::Task<void> DownloadingHelper::DownloadRequestAsync(std::shared_ptr<DownloadInfo> downloadFileItem,
                                                             bool isRetryingDownload) {
    co_await FileDownload::Attempt(std::move(downloadFileItem), isRetryingDownload);
}

// The name becomes part of a path, so anything but a plain file name is refused before the disk is
// touched. Reads the state file on the calling thread.
std::optional<DownloadInfoRecord> DownloadingHelper::IsContentFileAlreadyExistAsync(const std::string& fileId) {
    if (!ContentFiles::IsPlainFileName(fileId)) return std::nullopt;
    return PresentEntry(ReadStateFile(), fileId);
}

platform::Task<void> DownloadingHelper::SaveDownloadStatus() {
    BatchState& state = State();
    const auto& list = state.fileInfoList;
    const auto failed = std::ranges::count_if(list, [](const auto& entry) { return entry->IsDownloadFailed(); });
    // Set before the first suspension; ProcessDownloads returns this number.
    state.failedFileCount = static_cast<int>(failed);
    // After a failure the two stored counts keep the values of the last batch without one.
    if (failed == 0) {
        const auto skipped = static_cast<std::int32_t>(
            std::ranges::count_if(list, [](const auto& entry) { return entry->IsSkippedFile(); }));
        // Without this test a batch whose files were all present would announce a download that
        // did not take place.
        if (std::ranges::any_of(list, [](const auto& entry) { return entry->Progress()->Progress() > 0; }))
            LumUtility::ShowToast(kToastTitle, "Download successful.");
        // With 10 entries of which 4 were skipped, 6 is stored as downloaded.
        auto store = [downloaded = static_cast<std::int32_t>(list.size()) - skipped, skipped] {
            SettingsHelper::SaveLocalStorageValue(LumConstants::DOWNLOAD_FILE_COUNT, downloaded);
            SettingsHelper::SaveLocalStorageValue(LumConstants::SKIPPED_FILE_COUNT, skipped);
        };
        co_await platform::RunOnPool(store);
    }
    co_await LumUtility::SaveDownloadInfoStatus(list);
}

// Averages the percentages of the entries that were not skipped, each held between 0 and 100. 100,
// 50 and 25 give 175 / 3, written "58.33"; a list with nothing to count gives "0.00".
std::string DownloadingHelper::GetPercentageOfDownloadedFile(const std::vector<std::shared_ptr<DownloadInfo>>& list) {
    int count = 0;
    double sum = 0;
    for (const auto& entry : list) {
        if (entry->IsSkippedFile()) continue;
        ++count;
        sum += std::clamp(entry->ProgressPercentage(), 0, 100);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", count > 0 ? sum / count : 0.0);
    return text;
}

// Takes its arguments by value because the report runs after the caller has gone on. An empty id
// list sends nothing, which keeps batches without work silent.
void DownloadingHelper::DownloadStartedIntimation(std::vector<std::int32_t> contentList, std::string downloadAction,
                                                  std::string faildReason, std::string downloadedPercentage,
                                                  std::optional<std::vector<ContentProgress>> listContentProgress) {
    if (contentList.empty()) return;
    BackgroundWork::Start(
        [contentList = std::move(contentList), downloadAction = std::move(downloadAction),
         faildReason = std::move(faildReason), downloadedPercentage = std::move(downloadedPercentage),
         listContentProgress = std::move(listContentProgress)] {
            APIHelper::ReportDownloadStartEnd(contentList, downloadAction, faildReason, downloadedPercentage,
                                              listContentProgress);
        },
        "APIHelper.ReportDownloadStartEnd");
}

// Changes the entry first and then stores the whole list, so the failure is on disk when the task
// ends. Clearing the skipped flag makes the entry count in averages and progress reports.
platform::Task<void> DownloadingHelper::SetFailedStatus(std::shared_ptr<DownloadInfo> downloadInfo,
                                                        std::string failureReason) {
    downloadInfo->SetIsDownloadFailed(true);
    downloadInfo->SetIsSkippedFile(false);
    downloadInfo->SetStatus(LumConstants::DOWNLOAD_STATUS_FAILED_TEXT);
    downloadInfo->SetFailureReason(std::move(failureReason));
    co_await LumUtility::SaveDownloadInfoStatus(State().fileInfoList);
}

// Answers after half a second, from the list as it is then, not as it was at the call. A blank
// name asks whether any file is pending. The answer is immediate only when no batch is running.
platform::Task<bool> DownloadingHelper::IsContentDownloading(std::string fileName) {
    if (!IsDownloadingInProgress || !State().hasPendingDownloadList) co_return false;
    co_await platform::Delay(milliseconds{500});
    const auto& pending = State().pendingDownloads;
    if (fileName.empty()) co_return !pending.empty();
    co_return std::ranges::find(pending, fileName) != pending.end();
}

void DownloadingHelper::DownloadIntermediateProgressStart() {
    BatchState& state = State();
    const platform::Dispatcher* dispatcher = &platform::Dispatcher::Current();
    if (!state.progressTimer || state.progressTimerDispatcher != dispatcher) {
        // A timer of another dispatcher is let go without touching that dispatcher again.
        state.progressTimer.release();
        // The timer belongs to the dispatcher of the thread that creates it, so it is made anew
        // when the current dispatcher is a different one.
        state.progressTimer = std::make_unique<platform::DispatcherTimer>();
        state.progressTimer->SetInterval(kProgressInterval);
        state.progressTimer->Tick = ProgressTimer_Tick;
        state.progressTimerDispatcher = dispatcher;
    }
    state.progressTimer->Start();
    // The first report goes out now instead of after a whole interval. It also empties the byte
    // count, so that the first tick measures its own interval only.
    StartProgressReport(DownloadedBytes.exchange(0) * 8);
}

// The timer is kept for the next start. One that belongs to another dispatcher is left alone.
void DownloadingHelper::DownloadIntermediateProgressStop() {
    BatchState& state = State();
    if (state.progressTimer && state.progressTimerDispatcher == &platform::Dispatcher::Current())
        state.progressTimer->Stop();
}

// The extension is compared in lower case and without a dot; everything except "doc" and "docx" is
// looked up under the PPT setting.
bool DownloadingHelper::IsWordPPTRunning(const std::string& fileExtension) {
    const char* key = fileExtension == "doc" || fileExtension == "docx" ? LumConstants::SETTING_IS_WORD_IN_PROGRESS
                                                                        : LumConstants::SETTING_IS_PPT_IN_PROGRESS;
    return platform::ToBoolean(SettingsHelper::GetLocalStorageValue(key));
}

// Looks up to WORD_PPT_RETRY_COUNT times whether a conversion of the same kind is running and
// waits between the looks. The first free moment starts the one conversion; if none comes, the
// task ends without images and without an error.
platform::Task<void> DownloadingHelper::AttemptImagesFromWordPPT(std::string contentID, std::string fileExtension,
                                                                 fs::path contentFolder) {
    for (int attempt = 0; attempt < LumConstants::WORD_PPT_RETRY_COUNT; ++attempt) {
        if (!IsWordPPTRunning(fileExtension)) {
            co_await LumUtility::CreateImageFromWordPpt(contentID, fileExtension, contentFolder);
            co_return;
        }
        co_await platform::Delay(milliseconds{LumConstants::WORD_PPT_RETRY_DELAY});
    }
}

}  // namespace lumora
