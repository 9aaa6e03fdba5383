/*
 * Ties the load passes of a media renderer to the download pipeline. While the renderer is loaded,
 * the start of a batch can put up the progress picture, and the end of the item's own download
 * runs LoadAsync again. The flag isDownloading_ is shared by the check and the batch handler.
 */
#include "UserControls/MediaRenderer.h"

#include "download/DownloadInfo.h"
#include "download/DownloadingHelper.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExceptions.h"

namespace lumora {

MediaRenderer::MediaRenderer(QWidget* widget, UnavailablePictures pictures)
    : ItemRenderer(widget), pictures_(pictures) {}

std::string MediaRenderer::UnavailablePictureUrl(bool isDownloading) const {
    if (isDownloading) return LumConstants::DOWNLOAD_PROGRESS_PIC_URL;
    // The flag counts only when nothing is downloading.
    return isUnavailable_ ? pictures_.notFound : pictures_.otherwise;
}

platform::Task<bool> MediaRenderer::CheckDownloadingAsync(std::exception_ptr& failure) {
    const auto self = shared_from_this();
    const bool downloading = co_await DownloadingHelper::IsContentDownloading(ItemKey());
    if (IsReleased()) co_return true;
    // Written on each check, so a reload after the download clears it.
    isDownloading_ = downloading;
    if (downloading) {
        SetUnavailableImage(true);
        failure = std::make_exception_ptr(ContentStillDownloadingException());
    }
    co_return downloading;
}

void MediaRenderer::Loaded() {
    const UiPoster post = Poster();
    Subscribe(LumEventListner::DownloadingBatchStarted(), [post] {
        post([](MediaRenderer& self) { [[maybe_unused]] auto task = self.LumEventListner_DownloadingBatchStarted(); });
    });
    Subscribe(LumEventListner::FileDownloadingCompleted(), [post](const DownloadItemEventArgs& args) {
        if (!args.Info) return;
        // Only the file id travels to the UI thread, copied out of the event's arguments.
        post([fileId = args.Info->FileId()](MediaRenderer& self) {
            [[maybe_unused]] auto task = self.LumEventListner_FileDownloadingCompleted(fileId);
        });
    });
}

void MediaRenderer::Unloaded() { Unsubscribe(); }

platform::Task<void> MediaRenderer::LumEventListner_DownloadingBatchStarted() {
    const auto self = shared_from_this();
    if (isDownloading_) co_return;
    const bool downloading = co_await DownloadingHelper::IsContentDownloading(ItemKey());
    // Tested again, because a load pass may have set the flag and shown the picture during the
    // wait.
    if (!downloading || IsReleased() || isDownloading_) co_return;
    isDownloading_ = true;
    SetUnavailableImage(true);
}

platform::Task<void> MediaRenderer::LumEventListner_FileDownloadingCompleted(std::string fileId) {
    const auto self = shared_from_this();
    // The event tells of each finished file; other items' files end here.
    if (fileId != CompletedFileKey()) co_return;
    if (const auto delay = ReloadDelayAfterDownload(); delay.count() > 0) co_await platform::Delay(delay);
    if (IsReleased()) co_return;
    co_await LoadAsync();
}

}  // namespace lumora
