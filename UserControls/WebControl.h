#pragma once

#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/LayoutRecords.h"
#include "foundation/PlayerLayout.h"
#include "platform/DispatcherTimer.h"
#include "platform/Task.h"
#include "UserControls/ItemRenderer.h"

class QGridLayout;
class QTemporaryDir;
class QWebEngineView;

namespace lumora {

class PictureView;
class ProgressRing;
class WebPage;

// Shows one web item of a region: a page by its address (WebURL) or a piece of HTML text
// (WebHTML), with the page's media kept at the device's mute and volume by a script; offline an
// address shows the no-network picture until the network changes. It also serves the touch popup,
// whose page takes input and may open pages of the local folder. A page never reads files outside
// its own folder of the local folder (addresses and HTML text: no files at all, but large HTML text
// its own file). A page that does not load, or whose renderer ends, is recorded as not played; a
// page whose renderer ends shows the network picture.
class WebControl final : public ItemRenderer {
public:
    static constexpr std::chrono::milliseconds kAudioInterval{100};
    // A page that has not loaded by then is recorded as not played.
    static constexpr std::chrono::seconds kPageLoadTimeout{30};
    // HTML text from this size on is shown from a file of its own: the engine takes at most about
    // 2 MB of text once encoded into an address.
    static constexpr std::size_t kLargeHtmlBytes = 512 * 1024;

    WebControl();
    ~WebControl() override;

    platform::Task<void> LoadAsync() override { return LoadWebViewContent(); }

    // Rebuilds the view and starts the page; completes once it is started, not when it has loaded.
    platform::Task<void> LoadWebViewContent();
    // Runs the media script in the page with the mute state and the device volume.
    void ChangeAudioStatus(bool muted);

    // The touch popup's instance: interactive, and it may open local addresses.
    bool IsPopUp = false;
    // The device mute state saved by the touch popup before it muted the device.
    std::optional<bool> MuteValueBeforePopupOpen;
    std::string ContentUrl;
    bool IsURLContent = false;
    bool IsMuted = false;
    std::optional<std::int32_t> AutoScrollDurationInSeconds;

    bool IsMutedFromSetting() const;
    int ScrollDuration() const;
    // The current web view; none before the first load and after Unloaded.
    QWebEngineView* webContentControl() const;

    // What the control shows, for the tests: the picture shown in place of the page (empty when
    // none), whether the progress ring and the input shield are up.
    std::string ShownPicture() const;
    bool IsProgressRingVisible() const;
    bool HasInputShield() const;

protected:
    void ApplyParameters(const RendererParameters& parameters) override;
    void Loaded() override;
    void Unloaded() override;

private:
    void InitializeControls();
    void ShowNoNetwork();
    void StartAddress(const QUrl& address, std::optional<std::filesystem::path> pageFolder);
    platform::Task<void> StartHtml();
    void WatchPage();
    std::string PageDescription() const;
    void PageFailed(const std::string& reason);
    void AddToContainer(QWidget* view);
    bool EffectiveMute() const;
    void DropView();
    void Release();

    void WebContentControl_DOMContentLoaded();
    void WebContentControl_NavigationCompleted();
    void Timer_Tick();
    void SettingsViewModel_MuteChange();
    void LumEventListner_ContentJsonUpdated(const LumLayoutContent& content);

    // Whether a region cell was given (the touch popup has none).
    bool hasContainer_ = false;
    QPointer<QWidget> grdContainer_;
    QGridLayout* gridLayout_ = nullptr;
    QPointer<QWebEngineView> view_;
    QPointer<WebPage> page_;
    QPointer<ProgressRing> webViewProgressRing_;
    QPointer<QWidget> transparentGrid_;
    QPointer<PictureView> networkPicture_;
    std::unique_ptr<platform::DispatcherTimer> timerAudio_;
    // The page's signals reach the control through this context, deleted with the page.
    std::unique_ptr<QObject> pageSignals_;
    std::unique_ptr<platform::DispatcherTimer> loadTimeout_;
    // The folder of the file that large HTML text is shown from.
    std::unique_ptr<QTemporaryDir> htmlFolder_;
};

}  // namespace lumora
