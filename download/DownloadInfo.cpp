/*
 * Converts between the live entry and its stored record, field by field, and keeps the progress
 * helper non-null on both ways in.
 */
#include "download/DownloadInfo.h"

namespace lumora {

// Fills the fields directly, so nothing is notified. A stored visibility other than 0 becomes
// Collapsed, and a record without progress gets a default one.
DownloadInfo::DownloadInfo(const DownloadInfoRecord& record)
    : fileName_(record.FileName),
      fileId_(record.FileId),
      fileUrl_(record.FileURL),
      fileSize_(record.FileSize),
      totalDownloadedSize_(record.TotalDownloadedSize),
      isSkippedFile_(record.IsSkippedFile),
      isDownloadFailed_(record.IsDownloadFailed),
      status_(record.Status),
      progressVisibility_(record.ProgressVisibility == static_cast<std::int32_t>(Visibility::Visible)
                              ? Visibility::Visible
                              : Visibility::Collapsed),
      progress_(std::make_shared<ProgressHelper>(record.Progress.value_or(ProgressRecord{}))),
      progressPercentage_(record.ProgressPercentage),
      failureReason_(record.FailureReason),
      mediaHex_(record.MediaHex),
      mediaExtension_(record.MediaExtension) {}

// The values are matched to the record's fields by position. Two neighbours of the same type, such
// as the two sizes or the two flags, would swap without an error, so the order must follow the
// struct's declaration.
DownloadInfoRecord DownloadInfo::ToRecord() const {
    return DownloadInfoRecord{fileName_,
                              fileId_,
                              fileUrl_,
                              fileSize_,
                              totalDownloadedSize_,
                              isSkippedFile_,
                              isDownloadFailed_,
                              status_,
                              static_cast<std::int32_t>(progressVisibility_),
                              progress_->Record(),
                              progressPercentage_,
                              failureReason_,
                              mediaHex_,
                              mediaExtension_};
}

// A null helper is replaced by a fresh one, since callers of Progress() dereference the result
// unchecked.
void DownloadInfo::SetProgress(std::shared_ptr<ProgressHelper> value) {
    Assign(progress_, value ? std::move(value) : std::make_shared<ProgressHelper>(), "Progress");
}

}  // namespace lumora
