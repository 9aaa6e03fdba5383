#include "download/FileDownload.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "download/ContentEncryption.h"
#include "download/ContentFiles.h"
#include "download/DownloadBookkeeping.h"
#include "download/DownloadLimits.h"
#include "download/DownloadProgressText.h"
#include "download/DownloadingHelper.h"
#include "download/MediaTransfer.h"
#include "download/TransferPool.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityStorage.h"
#include "server/HttpHelper.h"

namespace lumora::FileDownload {

namespace fs = std::filesystem;

namespace {

constexpr const char* kConnectionLost = "Connection lost.";
constexpr const char* kZeroBytes = "Zero byte receive from server.";
constexpr const char* kServerNotConnected = "Server not connected.";

// What is stored of the file before an attempt, and where the attempt fetches it from.
struct StoredFiles {
    std::string url;
    fs::path folder;
    // The plain download so far.
    std::optional<std::uint64_t> plainSize;
    // The placed encryption.
    std::optional<std::uint64_t> storedSize;
};

// Per-file work waits on the download threads.
template <typename Job>
auto OnTransferPool(Job& job) {
    return platform::RunOnPool(job, TransferPool(), platform::Dispatcher::Current());
}

std::string LowerCase(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The address with the cloud base replaced by the local server's when that one answers.
std::string AttemptAddress(std::string url) {
    if (!HttpHelper::IsLocalServerConnected()) return url;
    const auto local = HttpHelper::GetLocalServerUrl();
    const std::string cloud = LumUtility::GetBaseURL();
    if (!local || cloud.empty()) return url;
    for (auto at = url.find(cloud); at != std::string::npos; at = url.find(cloud, at + local->size()))
        url.replace(at, cloud.size(), *local);
    return url;
}

std::optional<std::uint64_t> SizeOf(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error) return std::nullopt;
    return size;
}

StoredFiles Inspect(const std::string& fileUrl, const std::string& fileId) {
    StoredFiles stored;
    stored.url = AttemptAddress(fileUrl);
    stored.folder = ContentFiles::Folder();
    stored.plainSize = SizeOf(stored.folder / ContentFiles::PlainName(fileId));
    stored.storedSize = SizeOf(stored.folder / fileId);
    return stored;
}

void ApplyAnswer(DownloadInfo& item, std::optional<std::uint64_t> expectedBytes, bool restarted) {
    item.Progress()->Report(expectedBytes);
    if (!restarted) return;
    item.SetTotalDownloadedSize(0);
    item.SetProgressPercentage(0);
}

void ApplyChunk(DownloadInfo& item, std::uint64_t bytes) {
    item.SetProgressVisibility(Visibility::Visible);
    ProgressHelper& progress = *item.Progress();
    progress.SetBytesReceived(progress.BytesReceived() + bytes);
    item.SetTotalDownloadedSize(item.TotalDownloadedSize() + static_cast<std::int64_t>(bytes));
    item.SetStatus(DownloadProgressText::StatusText(item.TotalDownloadedSize(), item.FileSize(),
                                                    progress.TotalBytesToReceive(), item.ProgressPercentage()));
    item.SetProgressPercentage(DownloadProgressText::Percentage(item.TotalDownloadedSize(), item.FileSize()));
}

platform::Task<MediaTransferResult> Transfer(std::shared_ptr<DownloadInfo> item, StoredFiles stored,
                                             std::uint64_t offset, bool probeOnly) {
    platform::Dispatcher& dispatcher = platform::Dispatcher::Current();
    MediaTransferRequest request;
    request.url = stored.url;
    request.target = stored.folder / ContentFiles::PlainName(item->FileId());
    request.offset = offset;
    request.probeOnly = probeOnly;
    request.stallLimit = CurrentDownloadLimits().stallLimit;
    request.cancel = &DownloadingHelper::IsCancelDownloadRequested;
    request.onAnswer = [&dispatcher, item](std::optional<std::uint64_t> expectedBytes, bool restarted) {
        dispatcher.Post([item, expectedBytes, restarted] { ApplyAnswer(*item, expectedBytes, restarted); });
    };
    request.onChunk = [&dispatcher, item](std::uint64_t bytes) {
        DownloadingHelper::DownloadedBytes += static_cast<std::int64_t>(bytes);
        dispatcher.Post([item, bytes] { ApplyChunk(*item, bytes); });
    };
    auto transfer = [request = std::move(request)] { return TransferMedia(request); };
    co_return co_await OnTransferPool(transfer);
}

bool IsDocument(const std::string& extension) {
    return extension == "doc" || extension == "docx" || extension == "ppt" || extension == "pptx";
}

// The plain copy "<id>_o" for page rendering, replacing a copy an earlier attempt left.
void CopyDocument(const fs::path& folder, const std::string& fileId) {
    const fs::path copy = folder / ContentFiles::DocumentCopyName(fileId);
    const fs::path writing = folder / ContentFiles::WritingName(ContentFiles::DocumentCopyName(fileId));
    fs::copy_file(folder / ContentFiles::PlainName(fileId), writing, fs::copy_options::overwrite_existing);
    ContentFiles::ReplaceFile(writing, copy);
}

// The verified plain file is handed on and encrypted into place; a digest mismatch deletes it.
platform::Task<void> VerifyAndStore(std::shared_ptr<DownloadInfo> item, fs::path folder) {
    const std::string fileId = item->FileId();
    const fs::path plainFile = folder / ContentFiles::PlainName(fileId);
    item->SetStatus(LumConstants::DOWNLOAD_STATUS_ENCRYPTING_TEXT);
    auto digest = [plainFile, fileId] { return LumUtility::GetMD5HashString(plainFile, fileId); };
    const auto md5 = co_await OnTransferPool(digest);
    if (!md5 || LowerCase(*md5) != LowerCase(item->MediaHex().value_or(""))) {
        auto remove = [plainFile] { ContentFiles::RemoveFile(plainFile); };
        co_await OnTransferPool(remove);
        co_await DownloadingHelper::SetFailedStatus(item, LumConstants::DOWNLOAD_FAILED_REASON_MD5_MISMATCH);
        co_return;
    }
    const std::string extension = LowerCase(item->MediaExtension().value_or(""));
    if (IsDocument(extension)) {
        auto copy = [folder, fileId] { CopyDocument(folder, fileId); };
        co_await OnTransferPool(copy);
        co_await DownloadingHelper::AttemptImagesFromWordPPT(fileId, extension, folder);
    }
    co_await DownloadingHelper::PendingEncryptionFileList().Add(fileId);
    item->SetIsDownloadFailed(false);
    item->SetIsSkippedFile(false);
    co_await LumUtility::SaveDownloadInfoStatus(DownloadingHelper::DownloadFileInfoList());
    const bool large =
        item->FileSize() >= 0 && static_cast<std::uint64_t>(item->FileSize()) >= CurrentDownloadLimits().largeFileSize;
    auto encrypt = [fileId, large] { return LumUtility::EncryptDownloadedContent(fileId, large); };
    if (co_await OnTransferPool(encrypt)) co_await DownloadingHelper::PendingEncryptionFileList().Remove(fileId);
    item->SetStatus(LumConstants::DOWNLOAD_STATUS_DOWNLOADED_TEXT);
}

// A transfer that ran to its end: complete when every expected byte is stored.
platform::Task<void> ConcludeCompleteTransfer(std::shared_ptr<DownloadInfo> item, fs::path folder) {
    if (item->Progress()->TotalBytesToReceive() == 0) {
        if (item->TotalDownloadedSize() < item->FileSize())
            co_await DownloadingHelper::SetFailedStatus(item, kZeroBytes);
        else
            item->Progress()->SetProgress(100);
    }
    if (item->FileSize() <= 0) item->SetProgressPercentage(100);
    if (item->ProgressPercentage() < 100) {
        item->SetIsDownloadFailed(true);
        item->SetStatus(LumConstants::DOWNLOAD_STATUS_FAILED_TEXT);
        LogHelper::LogMessage("Download of file id " + item->FileId() +
                              " ended incomplete: " + std::to_string(item->TotalDownloadedSize()) + " of " +
                              std::to_string(item->FileSize()) + " bytes");
        co_return;
    }
    co_await VerifyAndStore(item, folder);
}

// The stored copy is complete: the file counts as existing.
void MarkExisting(DownloadInfo& item, bool isRetryingDownload) {
    item.SetIsDownloadFailed(false);
    if (!isRetryingDownload) item.SetIsSkippedFile(true);
    item.SetStatus(LumConstants::DOWNLOAD_STATUS_EXISTING_TEXT);
}

platform::Task<void> RecordFailure(std::shared_ptr<DownloadInfo> item, std::string message) {
    auto probe = [] { return HttpHelper::IsConnected(); };
    const bool connected = co_await OnTransferPool(probe);
    const std::string reason = connected && !message.empty() ? message : kServerNotConnected;
    co_await DownloadingHelper::SetFailedStatus(item, reason);
    LogHelper::ExceptionLogging(std::runtime_error(reason),
                                "Error in DownloadingHelper.DownloadRequestAsync=> file Id :" + item->FileId());
}

platform::Task<void> Conclude(std::shared_ptr<DownloadInfo> item, MediaTransferResult result, bool probeOnly,
                              bool isRetryingDownload, fs::path folder) {
    switch (result.end) {
        case TransferEnd::Complete:
            co_await ConcludeCompleteTransfer(item, folder);
            co_return;
        case TransferEnd::Stalled:
        case TransferEnd::Cancelled:
            LogHelper::LogMessage("Download of file id " + item->FileId() + " cut: " + result.failureMessage);
            co_await DownloadingHelper::SetFailedStatus(item, kConnectionLost);
            co_return;
        case TransferEnd::RangeRefused:
            if (probeOnly)
                MarkExisting(*item, isRetryingDownload);
            else
                co_await VerifyAndStore(item, folder);
            co_return;
        case TransferEnd::RangeNotUsable:
        case TransferEnd::Failed:
            co_await RecordFailure(item, result.failureMessage);
            co_return;
    }
}

}  // namespace

platform::Task<void> Attempt(std::shared_ptr<DownloadInfo> item, bool isRetryingDownload) {
    std::string failure;
    try {
        const std::string fileId = item->FileId();
        ContentFiles::RequirePlainFileName(fileId);
        auto inspect = [url = item->FileURL(), fileId] { return Inspect(url, fileId); };
        const StoredFiles stored = co_await OnTransferPool(inspect);
        // Without a plain download, the placed encryption's size asks whether the server has more.
        const bool probeOnly = !stored.plainSize && stored.storedSize;
        const std::uint64_t existing = stored.plainSize.value_or(stored.storedSize.value_or(0));
        item->SetTotalDownloadedSize(static_cast<std::int64_t>(existing));
        item->SetProgressPercentage(DownloadProgressText::Percentage(item->TotalDownloadedSize(), item->FileSize()));
        item->SetStatus(LumConstants::DOWNLOAD_STATUS_PROGRESS_TEXT);
        MediaTransferResult result = co_await Transfer(item, stored, existing, probeOnly);
        if (result.end == TransferEnd::RangeNotUsable) {
            item->SetTotalDownloadedSize(0);
            item->SetProgressPercentage(0);
            result = co_await Transfer(item, stored, 0, false);
        }
        item->SetProgressVisibility(Visibility::Collapsed);
        co_await Conclude(item, std::move(result), probeOnly, isRetryingDownload, stored.folder);
        co_return;
    } catch (const std::exception& caught) {
        failure = caught.what();
    }
    item->SetProgressVisibility(Visibility::Collapsed);
    co_await RecordFailure(item, failure);
}

}  // namespace lumora::FileDownload
