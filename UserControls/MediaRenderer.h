#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LumEventListner.h"
#include "foundation/PlayerLayout.h"
#include "platform/Dispatcher.h"
#include "platform/Task.h"
#include "player/qt/QtContentRenderer.h"

namespace lumora {

// What the media renderers (video, image, PDF, Word, PowerPoint) share: the parameters, the
// download check that starts a load pass, the failure report that ends it, the unavailable-content
// pictures, and the download events, subscribed while the renderer is in its region. All of it runs
// on the UI thread; hub events are marshalled to it.
class MediaRenderer : public QtContentRenderer, public std::enable_shared_from_this<MediaRenderer> {
public:
    // The kind's packaged pictures of the table of unavailable content.
    struct UnavailablePictures {
        const char* notFound;
        const char* otherwise;
    };

    MediaRenderer(QWidget* widget, UnavailablePictures pictures);
    ~MediaRenderer() override;

    void SetParameters(const RendererParameters& parameters) final;

    const ContentContainerInfo& Container() const { return Parameters().Container; }
    bool IsDownloading() const { return isDownloading_; }
    bool IsUnavailable() const { return isUnavailable_; }

protected:
    const RendererParameters& Parameters() const { return parameters_; }
    // Copies the parameters into the renderer's own properties.
    virtual void ApplyParameters(const RendererParameters& parameters) = 0;

    // The text by which the download pipeline knows the item's file.
    virtual std::string ItemKey() const = 0;
    // The file id of a finished download that reloads this item, and the wait before the reload.
    virtual std::string CompletedFileKey() const { return ItemKey(); }
    virtual std::chrono::milliseconds ReloadDelayAfterDownload() const { return std::chrono::milliseconds{0}; }

    // Shows the download-progress picture, else the kind's not-found or no-content picture.
    virtual void SetUnavailableImage(bool isDownloading) = 0;
    std::string UnavailablePictureUrl(bool isDownloading) const;

    // Step 1 of a load pass: true, with the download-progress picture shown and the failure taken,
    // while the item's file is still downloading.
    platform::Task<bool> CheckDownloadingAsync(std::exception_ptr& failure);
    void SetIsUnavailable(bool unavailable) { isUnavailable_ = unavailable; }

    // Records the failed play of the item (nothing for none).
    void ReportFailure(const std::exception_ptr& failure) const;

    // Whether the renderer has left its region (its widget is gone): a pass stops after its waits.
    bool IsReleased() const { return !Widget(); }

    void Loaded() override;
    void Unloaded() override;
    // Subscribes a hub event; the subscription ends at Unloaded.
    template <typename Event, typename Handler>
    void Subscribe(Event& event, Handler handler) {
        const auto token = event.Add(std::move(handler));
        unsubscribers_.push_back([&event, token] { event.Remove(token); });
    }
    // Hands work to the UI thread from any thread; the work is dropped when the renderer has gone
    // or left its region by then. It holds no reference to the renderer itself.
    class UiPoster {
    public:
        UiPoster(platform::Dispatcher& dispatcher, std::weak_ptr<MediaRenderer> renderer)
            : dispatcher_(&dispatcher), renderer_(std::move(renderer)) {}
        void operator()(std::function<void(MediaRenderer&)> work) const;

    private:
        platform::Dispatcher* dispatcher_;
        std::weak_ptr<MediaRenderer> renderer_;
    };
    // UI thread only.
    UiPoster Poster() { return UiPoster(platform::Dispatcher::Current(), weak_from_this()); }

private:
    void Unsubscribe();
    platform::Task<void> LumEventListner_DownloadingBatchStarted();
    platform::Task<void> LumEventListner_FileDownloadingCompleted(std::string fileId);

    UnavailablePictures pictures_;
    RendererParameters parameters_;
    bool isDownloading_ = false;
    bool isUnavailable_ = false;
    std::vector<std::function<void()>> unsubscribers_;
};

}  // namespace lumora
