/*
 * Keeps one file's download state in two forms: a plain record that can be stored and handed to
 * other threads, and a notifying object for the view. The converting constructor and ToRecord lead
 * from one to the other and cover the same fields. All setters of the live object end in one
 * helper that stores the value and then notifies, so a listener that reads the property gets the
 * new value.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "download/ProgressHelper.h"
#include "foundation/JsonRecord.h"
#include "foundation/NotificationBase.h"

namespace lumora {

// Whether the download-status view shows an entry's progress bar.
enum class Visibility : std::int32_t { Visible = 0, Collapsed = 1 };

// DownloadInfo as the state file "DownloadInfo/LastTryDownloadInfo.txt" stores it.
struct DownloadInfoRecord {
    std::string FileName;
    std::string FileId;
    std::string FileURL;
    // In bytes; 0 stands for an unknown size, which percentage calculations must not divide by.
    std::int64_t FileSize = 0;
    std::int64_t TotalDownloadedSize = 0;
    // Set when the file was already present at the start of the batch and is not fetched; such
    // entries are left out of progress reports and averages.
    bool IsSkippedFile = false;
    bool IsDownloadFailed = false;
    // One of the DOWNLOAD_STATUS texts of LumConstants. It is compared as text, so a changed
    // constant no longer matches files stored before.
    std::string Status;
    // Stored as the number of the enumerator: 0 for Visible, 1 for Collapsed.
    std::int32_t ProgressVisibility = static_cast<std::int32_t>(Visibility::Collapsed);
    // May be missing in a stored record; the live entry then starts with default progress.
    std::optional<ProgressRecord> Progress;
    std::int32_t ProgressPercentage = 0;
    std::optional<std::string> FailureReason;
    std::optional<std::string> MediaHex;
    std::optional<std::string> MediaExtension;
};
// Names the same fields as the struct. A new field belongs here, in the converting constructor and
// in ToRecord, or it does not survive a round trip.
LUM_JSON_RECORD(DownloadInfoRecord, FileName, FileId, FileURL, FileSize, TotalDownloadedSize, IsSkippedFile,
                IsDownloadFailed, Status, ProgressVisibility, Progress, ProgressPercentage, FailureReason, MediaHex,
                MediaExtension)

// The live state of one file of a download batch, bound by the download-status view. Every setter
// notifies its property's name. Touched on the UI thread only.
class DownloadInfo : public NotificationBase {
public:
    // Starts as an unskipped, unfailed entry with a hidden progress bar, a blank status and a
    // progress helper of its own.
    DownloadInfo() = default;
    explicit DownloadInfo(const DownloadInfoRecord& record);

    // The result shares no strings with the entry, so later setters do not change it.
    DownloadInfoRecord ToRecord() const;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string value) { Assign(fileName_, std::move(value), "FileName"); }
    // The decimal content id: the name of the media file in the folder "Content".
    const std::string& FileId() const { return fileId_; }
    void SetFileId(std::string value) { Assign(fileId_, std::move(value), "FileId"); }
    const std::string& FileURL() const { return fileUrl_; }
    void SetFileURL(std::string value) { Assign(fileUrl_, std::move(value), "FileURL"); }
    std::int64_t FileSize() const { return fileSize_; }
    void SetFileSize(std::int64_t value) { Assign(fileSize_, value, "FileSize"); }
    std::int64_t TotalDownloadedSize() const { return totalDownloadedSize_; }
    void SetTotalDownloadedSize(std::int64_t value) { Assign(totalDownloadedSize_, value, "TotalDownloadedSize"); }
    bool IsSkippedFile() const { return isSkippedFile_; }
    void SetIsSkippedFile(bool value) { Assign(isSkippedFile_, value, "IsSkippedFile"); }
    bool IsDownloadFailed() const { return isDownloadFailed_; }
    void SetIsDownloadFailed(bool value) { Assign(isDownloadFailed_, value, "IsDownloadFailed"); }
    const std::string& Status() const { return status_; }
    void SetStatus(std::string value) { Assign(status_, std::move(value), "Status"); }
    lumora::Visibility ProgressVisibility() const { return progressVisibility_; }
    void SetProgressVisibility(lumora::Visibility value) { Assign(progressVisibility_, value, "ProgressVisibility"); }
    // Never null.
    const std::shared_ptr<ProgressHelper>& Progress() const { return progress_; }
    // Null is accepted and stands for fresh progress.
    void SetProgress(std::shared_ptr<ProgressHelper> value);
    std::int32_t ProgressPercentage() const { return progressPercentage_; }
    void SetProgressPercentage(std::int32_t value) { Assign(progressPercentage_, value, "ProgressPercentage"); }
    const std::optional<std::string>& FailureReason() const { return failureReason_; }
    // None clears the reason.
    void SetFailureReason(std::optional<std::string> value) {
        Assign(failureReason_, std::move(value), "FailureReason");
    }
    const std::optional<std::string>& MediaHex() const { return mediaHex_; }
    void SetMediaHex(std::optional<std::string> value) { Assign(mediaHex_, std::move(value), "MediaHex"); }
    const std::optional<std::string>& MediaExtension() const { return mediaExtension_; }
    void SetMediaExtension(std::optional<std::string> value) {
        Assign(mediaExtension_, std::move(value), "MediaExtension");
    }

private:
    // Both parameters must deduce the same T, so a setter has to pass exactly the field's type.
    // There is no comparison with the old value: setting an equal value notifies again.
    template <typename T>
    void Assign(T& field, T value, std::string_view name) {
        field = std::move(value);
        NotifyPropertyChanged(name);
    }

    // These initial values serve the default constructor; the converting one sets every field
    // itself.
    std::string fileName_;
    std::string fileId_;
    std::string fileUrl_;
    std::int64_t fileSize_ = 0;
    std::int64_t totalDownloadedSize_ = 0;
    bool isSkippedFile_ = false;
    bool isDownloadFailed_ = false;
    std::string status_;
    lumora::Visibility progressVisibility_ = lumora::Visibility::Collapsed;
    // Created here so that Progress() is usable before any SetProgress.
    std::shared_ptr<ProgressHelper> progress_ = std::make_shared<ProgressHelper>();
    std::int32_t progressPercentage_ = 0;
    std::optional<std::string> failureReason_;
    std::optional<std::string> mediaHex_;
    std::optional<std::string> mediaExtension_;
};

}  // namespace lumora
