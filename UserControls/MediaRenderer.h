#pragma once

#include <chrono>
#include <exception>
#include <string>

#include "UserControls/ItemRenderer.h"
#include "foundation/LumEventListner.h"
#include "platform/Task.h"

namespace lumora {

// What the media renderers (video, image, PDF, Word, PowerPoint) share: the download check that
// starts a load pass, the unavailable-content pictures, and the download events, subscribed while
// the renderer is in its region. All of it runs on the UI thread; hub events are marshalled to it.
class MediaRenderer : public ItemRenderer {
public:
    // The kind's packaged pictures of the table of unavailable content.
    struct UnavailablePictures {
        const char* notFound;
        const char* otherwise;
    };

    MediaRenderer(QWidget* widget, UnavailablePictures pictures);

    bool IsDownloading() const { return isDownloading_; }
    bool IsUnavailable() const { return isUnavailable_; }

protected:
    // The text by which the download pipeline knows the item's file.
    virtual std::string ItemKey() const = 0;
    // The file id of a finished download that reloads this item, and the wait before the reload.
    virtual std::string CompletedFileKey() const { return ItemKey(); }
    virtual std::chrono::milliseconds ReloadDelayAfterDownload() const { return std::chrono::milliseconds{0}; }

    // Shows the download-progress picture, else the kind's not-found or no-content picture.
    virtual void SetUnavailableImage(bool isDownloading) = 0;
    std::string UnavailablePictureUrl(bool isDownloading) const;

    // Step 1 of a load pass: true, with the download-progress picture shown and the failure taken,
    // while the item's file is still downloading; true as well when the renderer left its region
    // during the check, so that the pass touches none of its views.
    platform::Task<bool> CheckDownloadingAsync(std::exception_ptr& failure);
    void SetIsUnavailable(bool unavailable) { isUnavailable_ = unavailable; }

    void Loaded() override;
    void Unloaded() override;

    using UiPoster = UiPost<MediaRenderer>;
    // UI thread only.
    UiPoster Poster() { return PostTo<MediaRenderer>(); }

private:
    platform::Task<void> LumEventListner_DownloadingBatchStarted();
    platform::Task<void> LumEventListner_FileDownloadingCompleted(std::string fileId);

    UnavailablePictures pictures_;
    bool isDownloading_ = false;
    bool isUnavailable_ = false;
};

}  // namespace lumora
