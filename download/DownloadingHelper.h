#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/DownloadInfo.h"
#include "download/DownloadReportRecords.h"
#include "download/PendingEncryptionList.h"
#include "platform/Task.h"

namespace lumora {

// The download batch: the media of "DownloadList/DownloadList.txt" fetched four at a time into the
// folder "Content", each resumed by byte range, checked against its MD5 digest, encrypted and retried
// as needed, with the per-file state the download-status view shows, the batch's reports to the
// server, the sync bookkeeping in the settings and the events of the event hub.
//
// The batch and its per-file steps run on the UI thread as Tasks and wait for their blocking work
// (transfers, files, digests, encryption) on the pool, so the lists below have one writer at a time;
// the flags and the byte counter are atomic and may be touched from any thread.
class DownloadingHelper {
public:
    // From a batch's start to its end.
    static std::atomic<bool> IsDownloadingInProgress;
    // Set by CancelDownload or any thread; cleared when a batch starts.
    static std::atomic<bool> IsCancelDownloadRequested;
    // Bytes received since the last progress report.
    static std::atomic<std::int64_t> DownloadedBytes;

    // UI thread. One entry per download-list entry of the running or last batch, in list order.
    static const std::vector<std::shared_ptr<DownloadInfo>>& DownloadFileInfoList();
    // UI thread. FileIds of the running batch not finished yet.
    static const std::vector<std::string>& PendingDownloadFileList();
    // UI thread. FileIds stored plain that still await their encryption.
    static PendingEncryptionList& PendingEncryptionFileList();
    // UI thread. Content ids that the next start or end report names.
    static const std::vector<std::int32_t>& DownloadProgressContentList();
    // UI thread. Failed files of the running or last batch.
    static int FailedFileCount();

    // Runs one batch; returns at once (after starting the resend of undelivered reports) while one runs.
    static platform::Task<void> DownloadContents(bool isFullSync);
    // The running batch winds down: open transfers are cut and failed files are not retried.
    static void CancelDownload();
    // The sync bookkeeping of a batch's end (or of a sync that failed before its batch): when it ran,
    // whether it failed and, for a failed full sync, the failure count and the next retry time.
    static void StoreSyncEnd(bool isFullSync, int failed, platform::LocalTime now);
    // Builds the state list, fetches every file to fetch; the number of failed files.
    static platform::Task<int> ProcessDownloads();
    // One file with its retries.
    static platform::Task<void> DoDownload(std::shared_ptr<DownloadInfo> downloadItem);
    // One attempt at one file; every outcome lands in the entry.
    static platform::Task<void> DownloadRequestAsync(std::shared_ptr<DownloadInfo> downloadFileItem,
                                                     bool isRetryingDownload);
    // The last attempt's stored entry for the file when it counts as present (state "Existing" or
    // "Downloaded" and the file "Content/<fileId>" exists). Blocking.
    static std::optional<DownloadInfoRecord> IsContentFileAlreadyExistAsync(const std::string& fileId);
    // End-of-batch counts, toast and state file.
    static platform::Task<void> SaveDownloadStatus();
    // The batch's mean progress, "0.00" formatted: the mean percentage (each 0 to 100) of the entries
    // the batch had to fetch; skipped entries do not count.
    static std::string GetPercentageOfDownloadedFile(const std::vector<std::shared_ptr<DownloadInfo>>& list);
    // Starts one start or end report without waiting; nothing is sent for an empty list.
    static void DownloadStartedIntimation(std::vector<std::int32_t> contentList, std::string downloadAction,
                                          std::string faildReason, std::string downloadedPercentage,
                                          std::optional<std::vector<ContentProgress>> listContentProgress);

    // Marks the entry failed with the reason and writes the state file.
    static platform::Task<void> SetFailedStatus(std::shared_ptr<DownloadInfo> downloadInfo, std::string failureReason);
    // While a batch runs: after 500 ms, whether the file is still to be fetched (an empty name: any
    // file). False at once without a batch.
    static platform::Task<bool> IsContentDownloading(std::string fileName);

    // The progress report every 15 seconds while a batch runs, and one at once. UI thread.
    static void DownloadIntermediateProgressStart();
    static void DownloadIntermediateProgressStop();

    // Whether the companion is converting a document of that kind ("IsWordInProgress" for "doc" and
    // "docx", "IsPPTInProgress" for any other extension).
    static bool IsWordPPTRunning(const std::string& fileExtension);
    // Starts the page-image conversion once the companion is free, trying for 3 minutes.
    static platform::Task<void> AttemptImagesFromWordPPT(std::string contentID, std::string fileExtension,
                                                         std::filesystem::path contentFolder);

    // What a batch with failed files starts afterwards: the upload of recorded device errors.
    static void InstallDeviceErrorUpload(std::function<void()> upload);
};

}  // namespace lumora
