/*
 * Runs one download attempt for an entry: it looks at what is on disk, resumes or restarts the
 * transfer, digests and encrypts the bytes as they arrive, then checks the digest and places the
 * encryption. The coroutines change the entry on the caller's dispatcher, while disk and network
 * work goes to the transfer pool, whose callbacks post their changes to the entry back. One
 * EncryptingCopy, shared through StoredFiles, is fed by the transfer and has to be finished before
 * it is placed. Control runs from Attempt through Inspect, Transfer and Conclude to VerifyAndStore
 * or RecordFailure.
 */
#include "download/FileDownload.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "download/ContentFiles.h"
#include "download/ContentIds.h"
#include "download/DownloadBookkeeping.h"
#include "download/DownloadLimits.h"
#include "download/DownloadProgressText.h"
#include "download/DownloadingHelper.h"
#include "download/EncryptingCopy.h"
#include "download/LargeContentDecryption.h"
#include "download/MediaTransfer.h"
#include "download/StoredFormat.h"
#include "download/TransferPool.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"
#include "server/HttpHelper.h"

namespace lumora::FileDownload {

namespace fs = std::filesystem;

namespace {

constexpr const char* kConnectionLost = "Connection lost.";
constexpr const char* kZeroBytes = "Zero byte receive from server.";
constexpr const char* kServerNotConnected = "Server not connected.";

// What is stored of the file before an attempt, and where the attempt fetches it from.
struct StoredFiles {
    // Already passed through AttemptAddress, so a second transfer in the same attempt goes to the
    // same server.
    std::string url;
    fs::path folder;
    // The plain download so far.
    std::optional<std::uint64_t> plainSize;
    // The placed encryption.
    std::optional<std::uint64_t> storedSize;
    // What the attempt stores: the plain bytes' digest and encryption, written as they arrive.
    std::shared_ptr<EncryptingCopy> copy;
};

// Per-file work waits on the download threads.
template <typename Job>
auto OnTransferPool(Job& job) {
    // The current dispatcher is read on the calling thread and passed along for the way back. The
    // job is taken by reference, so callers keep it in a named local that lives until their
    // co_await is done.
    return platform::RunOnPool(job, TransferPool(), platform::Dispatcher::Current());
}

std::string LowerCase(std::string text) {
    // The unsigned char parameter keeps bytes above 127 in the range std::tolower accepts; a
    // negative char would be undefined behaviour.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The address with the cloud base replaced by the local server's when that one answers.
std::string AttemptAddress(std::string url) {
    if (!HttpHelper::IsLocalServerConnected()) return url;
    const auto local = HttpHelper::GetLocalServerUrl();
    const std::string cloud = LumUtility::GetBaseURL();
    // An empty cloud base would match at every position and the loop below would insert the local
    // address without end.
    if (!local || cloud.empty()) return url;
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again. With "ab" replaced by "cab", "ab/1" becomes "cab/1" and
    // the search continues at index 3.
    for (auto at = url.find(cloud); at != std::string::npos; at = url.find(cloud, at + local->size()))
        url.replace(at, cloud.size(), *local);
    return url;
}

// A missing file is an ordinary case here, hence the overload without exceptions. None means no
// readable size, whereas 0 means an empty file that exists; the callers treat the two differently.
std::optional<std::uint64_t> SizeOf(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error) return std::nullopt;
    return size;
}

// The sign is tested first because the cast would turn -1 into 2^64 - 1. This is only the format
// to begin with; VerifyAndStore settles it by the size on disk.
bool IsLarge(const DownloadInfo& item) {
    return item.FileSize() >= 0 && LumUtility::StoresInChunks(static_cast<std::uint64_t>(item.FileSize()));
}

// The declared size when the server gave one.
std::optional<std::uint64_t> DeclaredSize(const DownloadInfo& item) {
    if (item.FileSize() <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(item.FileSize());
}

// A transfer that would leave more bytes than the server declared fails.
void RequireWithinDeclared(std::optional<std::uint64_t> declared, std::uint64_t bytes) {
    // Reaching the declared size exactly is allowed. With 1000 declared and 900 held, a chunk of
    // 100 passes and one of 101 throws. Without a declared size there is no limit.
    if (declared && bytes > *declared)
        throw std::runtime_error("the answer runs past the declared size of " + std::to_string(*declared) + " bytes");
}

// Runs as one pool job, because choosing the address asks for the local server's connection and
// the sizes come from disk.
StoredFiles Inspect(const std::string& fileUrl, const std::string& fileId, bool large) {
    StoredFiles stored;
    stored.url = AttemptAddress(fileUrl);
    stored.folder = ContentFiles::Folder();
    stored.plainSize = SizeOf(stored.folder / ContentFiles::PlainName(fileId));
    stored.storedSize = SizeOf(stored.folder / fileId);
    stored.copy = std::make_shared<EncryptingCopy>(stored.folder, fileId, large);
    return stored;
}

void ApplyAnswer(DownloadInfo& item, std::optional<std::uint64_t> expectedBytes, bool restarted) {
    item.Progress()->Report(expectedBytes);
    // Attempt preset the counters to the bytes already stored. A restarted answer begins at byte
    // 0, so without this reset 600 stored bytes of a 1000-byte file would end up counted as 1600.
    if (!restarted) return;
    item.SetTotalDownloadedSize(0);
    item.SetProgressPercentage(0);
}

void ApplyChunk(DownloadInfo& item, std::uint64_t bytes) {
    item.SetProgressVisibility(Visibility::Visible);
    ProgressHelper& progress = *item.Progress();
    progress.SetBytesReceived(progress.BytesReceived() + bytes);
    // This total began at the bytes found on disk, while BytesReceived grows only by what arrives.
    // After resuming at 600, a chunk of 100 brings the total to 700 and raises BytesReceived by
    // 100.
    item.SetTotalDownloadedSize(item.TotalDownloadedSize() + static_cast<std::int64_t>(bytes));
    item.SetStatus(DownloadProgressText::StatusText(item.TotalDownloadedSize(), item.FileSize(),
                                                    progress.TotalBytesToReceive(), item.ProgressPercentage()));
    item.SetProgressPercentage(DownloadProgressText::Percentage(item.TotalDownloadedSize(), item.FileSize()));
}

// Builds the request whose two callbacks run on the transfer's thread. They touch the copy and
// held directly, but reach the entry only through the dispatcher; the posted functions own a share
// of the entry, so it outlives them.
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
    // The bytes target holds, on the transfer's thread.
    auto held = std::make_shared<std::uint64_t>(offset);
    request.onAnswer = [&dispatcher, item, copy = stored.copy, target = request.target, offset, held,
                        declared = DeclaredSize(*item)](std::optional<std::uint64_t> expectedBytes, bool restarted) {
        *held = restarted ? 0 : offset;
        // The promised bytes count on top of those held: resuming at 600 with 500 more promised
        // makes 1100, which throws for a declared 1000 before the copy begins.
        if (expectedBytes) RequireWithinDeclared(declared, *held + *expectedBytes);
        // The copy has to know how much of the target is already valid, since the digest and the
        // encryption cover the file from its first byte and not just the part that arrives now.
        copy->Begin(target, *held);
        dispatcher.Post([item, expectedBytes, restarted] { ApplyAnswer(*item, expectedBytes, restarted); });
    };
    request.onChunk = [&dispatcher, item, copy = stored.copy, held, declared = DeclaredSize(*item)](
                          std::string_view chunk) {
        *held += chunk.size();
        // Checked again for each chunk, as an answer may give no length at all; the excess chunk
        // is refused before the copy takes it in.
        RequireWithinDeclared(declared, *held);
        copy->Add(chunk);
        // Only the number travels to the dispatcher: the view may no longer be valid when the
        // posted function runs.
        const std::uint64_t bytes = chunk.size();
        DownloadingHelper::DownloadedBytes += static_cast<std::int64_t>(bytes);
        dispatcher.Post([item, bytes] { ApplyChunk(*item, bytes); });
    };
    auto transfer = [request = std::move(request)] { return TransferMedia(request); };
    co_return co_await OnTransferPool(transfer);
}

// Expects lower case and no leading dot: "docx" matches, "DOCX" and ".docx" do not. VerifyAndStore
// lowers the extension before it asks.
bool IsDocument(const std::string& extension) {
    return extension == "doc" || extension == "docx" || extension == "ppt" || extension == "pptx";
}

// The plain copy "<id>_o" for page rendering, replacing a copy an earlier attempt left.
void CopyDocument(const fs::path& folder, const std::string& fileId) {
    const fs::path copy = folder / ContentFiles::DocumentCopyName(fileId);
    const fs::path writing = folder / ContentFiles::WritingName(ContentFiles::DocumentCopyName(fileId));
    // Copied under the writing name and then moved, so the document name never holds a partial
    // copy; overwriting clears what a broken attempt left under the writing name.
    fs::copy_file(folder / ContentFiles::PlainName(fileId), writing, fs::copy_options::overwrite_existing);
    ContentFiles::ReplaceFile(writing, copy);
}

// The plain bytes' digest, with their encryption completed and flushed. A transfer that did not
// carry every byte of the plain file (a refused range, a cut answer) leaves that to one pass over it.
std::string FinishCopy(EncryptingCopy& copy, const fs::path& plainFile) {
    const auto stored = SizeOf(plainFile);
    if (!stored) throw std::runtime_error("the download " + plainFile.filename().string() + " is missing");
    // With 1000 bytes on disk and only 600 taken in, the copy starts over from the file with all
    // 1000. After a refused range no answer body fed the copy, so the whole file is read here.
    if (copy.PlainSize() != stored) copy.Begin(plainFile, *stored);
    return copy.Finish();
}

// The finished encryption becomes the content's file and the plain file goes (a large one may stay as
// the copy for play).
void PlaceEncryption(const EncryptingCopy& copy, const fs::path& plainFile, const std::string& fileId, bool large) {
    if (large) {
        // The helper logs its own failure and answers false; throwing here carries that to
        // Attempt, which records the entry as failed.
        if (!LumUtility::HandleLargeEncryptedFile(copy.EncryptedFile(), fileId, plainFile))
            throw std::runtime_error("the encryption of file id " + fileId + " could not be placed");
        return;
    }
    // The encryption is moved into place before the plain file goes, so a failure between the two
    // steps leaves both files and not neither.
    ContentFiles::ReplaceFile(copy.EncryptedFile(), plainFile.parent_path() / fileId);
    ContentFiles::RemoveFile(plainFile);
    // A content that was stored in chunks before may now be small, so its large-content entry and
    // decrypt status are dropped. An id that is not a number has no such entry.
    if (const auto id = ContentIds::Parse(fileId)) LumUtility::ListStoredFormat(*id, false);
}

// The verified plain file is handed on and its encryption placed; a digest mismatch deletes it.
platform::Task<void> VerifyAndStore(std::shared_ptr<DownloadInfo> item, fs::path folder,
                                    std::shared_ptr<EncryptingCopy> copy) {
    const std::string fileId = item->FileId();
    const fs::path plainFile = folder / ContentFiles::PlainName(fileId);
    item->SetStatus(LumConstants::DOWNLOAD_STATUS_ENCRYPTING_TEXT);
    // The stored format follows the file's real size, whatever size the server declared.
    auto inFormat = [copy, plainFile, folder, fileId] {
        // A missing file counts as size 0 here; FinishCopy is the step that then throws for it.
        const bool large = LumUtility::StoresInChunks(SizeOf(plainFile).value_or(0));
        if (large == copy->IsLarge()) return copy;
        // The transfer's copy may still be writing the file the new one takes.
        copy->Abandon();
        return std::make_shared<EncryptingCopy>(folder, fileId, large);
    };
    // Replaces only this coroutine's share; Attempt still holds the first copy and releases it at
    // its end. A newly made copy has taken in nothing yet, so FinishCopy fills it from the plain
    // file.
    copy = co_await OnTransferPool(inFormat);
    const bool large = copy->IsLarge();
    auto finish = [copy, plainFile] { return FinishCopy(*copy, plainFile); };
    const std::string md5 = co_await OnTransferPool(finish);
    // Hex digits may come in either case, so both sides are lowered. An entry without a digest
    // compares as an empty string, which no MD5 text equals, and ends as a mismatch.
    if (LowerCase(md5) != LowerCase(item->MediaHex().value_or(""))) {
        // With the plain file gone, the next attempt has no wrong bytes to resume from.
        auto remove = [plainFile] { ContentFiles::RemoveFile(plainFile); };
        co_await OnTransferPool(remove);
        co_await DownloadingHelper::SetFailedStatus(item, LumConstants::DOWNLOAD_FAILED_REASON_MD5_MISMATCH);
        co_return;
    }
    const std::string extension = LowerCase(item->MediaExtension().value_or(""));
    // Has to come before the placing step, which removes or renames the plain file that the
    // document copy is made from.
    if (IsDocument(extension)) {
        auto copyDocument = [folder, fileId] { CopyDocument(folder, fileId); };
        co_await OnTransferPool(copyDocument);
        co_await DownloadingHelper::AttemptImagesFromWordPPT(fileId, extension, folder);
    }
    auto place = [copy, plainFile, fileId, large] { PlaceEncryption(*copy, plainFile, fileId, large); };
    co_await OnTransferPool(place);
    item->SetIsDownloadFailed(false);
    item->SetIsSkippedFile(false);
    item->SetStatus(LumConstants::DOWNLOAD_STATUS_DOWNLOADED_TEXT);
    co_await LumUtility::SaveDownloadInfoStatus(DownloadingHelper::DownloadFileInfoList());
}

// A transfer that ran to its end: complete when every expected byte is stored.
platform::Task<void> ConcludeCompleteTransfer(std::shared_ptr<DownloadInfo> item, fs::path folder,
                                              std::shared_ptr<EncryptingCopy> copy) {
    // No bytes were expected. If the stored total is below the declared size the entry fails,
    // otherwise the progress is set to full; either way the percentage check below still decides
    // whether to go on.
    if (item->Progress()->TotalBytesToReceive() == 0) {
        if (item->TotalDownloadedSize() < item->FileSize())
            co_await DownloadingHelper::SetFailedStatus(item, kZeroBytes);
        else
            item->Progress()->SetProgress(100);
    }
    // Without a declared size no percentage can be worked out, so the end of the transfer counts
    // as complete and the digest has the last word.
    if (item->FileSize() <= 0) item->SetProgressPercentage(100);
    // Reads a percentage that ApplyChunk raises through the dispatcher, so the posts of the last
    // chunks must have run by now. With 900 of 1000 bytes stored the entry fails, but the plain
    // file stays and the next attempt resumes at byte 900.
    if (item->ProgressPercentage() < 100) {
        item->SetIsDownloadFailed(true);
        item->SetStatus(LumConstants::DOWNLOAD_STATUS_FAILED_TEXT);
        LogHelper::LogMessage("Download of file id " + item->FileId() +
                              " ended incomplete: " + std::to_string(item->TotalDownloadedSize()) + " of " +
                              std::to_string(item->FileSize()) + " bytes");
        co_return;
    }
    co_await VerifyAndStore(item, folder, copy);
}

// The stored copy is complete: the file counts as existing.
void MarkExisting(DownloadInfo& item, bool isRetryingDownload) {
    item.SetIsDownloadFailed(false);
    // On a retry the skipped flag keeps the value it had.
    if (!isRetryingDownload) item.SetIsSkippedFile(true);
    item.SetStatus(LumConstants::DOWNLOAD_STATUS_EXISTING_TEXT);
}

platform::Task<void> RecordFailure(std::shared_ptr<DownloadInfo> item, std::string message) {
    auto probe = [] { return HttpHelper::IsConnected(); };
    const bool connected = co_await OnTransferPool(probe);
    // The transfer's own message is kept only when the connection probe succeeds and the message
    // has text; otherwise the reason is the missing connection.
    const std::string reason = connected && !message.empty() ? message : kServerNotConnected;
    co_await DownloadingHelper::SetFailedStatus(item, reason);
    LogHelper::ExceptionLogging(std::runtime_error(reason),
                                "Error in DownloadingHelper.DownloadRequestAsync=> file Id :" + item->FileId());
}

platform::Task<void> Conclude(std::shared_ptr<DownloadInfo> item, MediaTransferResult result, bool probeOnly,
                              bool isRetryingDownload, StoredFiles stored) {
    switch (result.end) {
        case TransferEnd::Complete:
            co_await ConcludeCompleteTransfer(item, stored.folder, stored.copy);
            co_return;
        case TransferEnd::Stalled:
        case TransferEnd::Cancelled:
            LogHelper::LogMessage("Download of file id " + item->FileId() + " cut: " + result.failureMessage);
            co_await DownloadingHelper::SetFailedStatus(item, kConnectionLost);
            co_return;
        case TransferEnd::RangeRefused:
            // The request began at the size of the placed encryption, and a refusal says the
            // server has nothing from there on. A plain file of 1000 bytes is stored padded as
            // 1008, so a request from byte 1008 is refused and the stored file counts as existing.
            if (probeOnly) {
                MarkExisting(*item, isRetryingDownload);
                co_return;
            }
            if (!stored.plainSize) {
                // Nothing is stored and even byte 0 is refused: the server's file is empty.
                auto createEmpty = [plainFile = stored.folder / ContentFiles::PlainName(item->FileId())] {
                    ContentFiles::OutputFile(plainFile, ContentFiles::OutputFile::Mode::Truncate).Close();
                };
                co_await OnTransferPool(createEmpty);
            }
            // A plain download was already there and the server has no byte past it, so the file
            // may be whole; the digest check decides.
            co_await VerifyAndStore(item, stored.folder, stored.copy);
            co_return;
        // An unusable range gets this far only when the second transfer, from byte 0, ended that
        // way too, since Attempt answers the first one itself.
        case TransferEnd::RangeNotUsable:
        case TransferEnd::Failed:
            co_await RecordFailure(item, result.failureMessage);
            co_return;
    }
}

}  // namespace

platform::Task<void> Attempt(std::shared_ptr<DownloadInfo> item, bool isRetryingDownload) {
    // A handler cannot contain co_await, so the catch block only keeps the message and
    // RecordFailure runs after it.
    std::optional<std::string> failure;
    // Declared outside the try so that the release at the end reaches the copy after a failure as
    // well.
    std::shared_ptr<EncryptingCopy> copy;
    try {
        const std::string fileId = item->FileId();
        ContentFiles::RequirePlainFileName(fileId);
        auto inspect = [url = item->FileURL(), fileId, large = IsLarge(*item)] { return Inspect(url, fileId, large); };
        const StoredFiles stored = co_await OnTransferPool(inspect);
        copy = stored.copy;
        // Without a plain download, the placed encryption's size asks whether the server has more.
        const bool probeOnly = !stored.plainSize && stored.storedSize;
        // The plain download takes precedence. With 600 plain bytes and an encryption of 1008 the
        // transfer starts at 600, with the encryption alone at 1008, and with neither at 0.
        const std::uint64_t existing = stored.plainSize.value_or(stored.storedSize.value_or(0));
        item->SetTotalDownloadedSize(static_cast<std::int64_t>(existing));
        item->SetProgressPercentage(DownloadProgressText::Percentage(item->TotalDownloadedSize(), item->FileSize()));
        item->SetStatus(LumConstants::DOWNLOAD_STATUS_PROGRESS_TEXT);
        MediaTransferResult result = co_await Transfer(item, stored, existing, probeOnly);
        // One restart from byte 0 within the same attempt. The counters go back first, because
        // they still hold the size found on disk; the copy is begun again when the new answer
        // arrives.
        if (result.end == TransferEnd::RangeNotUsable) {
            item->SetTotalDownloadedSize(0);
            item->SetProgressPercentage(0);
            result = co_await Transfer(item, stored, 0, false);
        }
        item->SetProgressVisibility(Visibility::Collapsed);
        co_await Conclude(item, std::move(result), probeOnly, isRetryingDownload, stored);
    } catch (const std::exception& caught) {
        failure = caught.what();
    }
    if (failure) {
        item->SetProgressVisibility(Visibility::Collapsed);
        co_await RecordFailure(item, *failure);
    }
    // An encryption left unplaced is deleted, and the copy's thread stopped, off the UI thread.
    auto release = [&copy] { copy.reset(); };
    // The stored record went out of scope with the try block, so this reset drops the attempt's
    // remaining share. Awaiting the job keeps the local it refers to alive until then.
    co_await OnTransferPool(release);
}

}  // namespace lumora::FileDownload
