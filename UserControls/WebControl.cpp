/*
 * Shows one web item as layers stacked in a single grid cell: the page's view, the progress ring,
 * an input shield or the offline picture. Each load first drops the previous view, then starts a
 * local file, a remote address or HTML text, or shows the offline picture, and a started page is
 * watched for failure and timeout. Mute and volume reach the page only as a script, run again on
 * load events, on mute changes and, for addresses, on a timer. Device and content events are
 * posted to the control, where they reload it or rerun the script. Release undoes all this for
 * both Unloaded and the destructor, so it has to bear a second call.
 */
#include "UserControls/WebControl.h"

#include <QGridLayout>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <fstream>
#include <stdexcept>

#include "UserControls/PictureView.h"
#include "UserControls/ProgressRing.h"
#include "UserControls/WebContentText.h"
#include "UserControls/WebPage.h"
#include "foundation/DeviceSound.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/NetworkUtility.h"
#include "platform/qt/WebEngineProcess.h"

namespace lumora {

namespace {

constexpr int kFirstRingSize = 60;
constexpr int kRingSize = 50;
constexpr const char* kBlankPage = "about:blank";
constexpr const char* kDetail = "WebControl.LoadWebViewContent";
constexpr const char* kHtmlFileName = "page.html";

// The page of a new view, with the folder whose files it may read.
WebPage* NewPage(QWebEngineView& view, std::optional<std::filesystem::path> pageFolder) {
    // The view is the page's parent, so deleting the view in DropView deletes the page as well.
    auto* page = new WebPage(std::move(pageFolder), &view);
    page->setBackgroundColor(Qt::transparent);
    view.setPage(page);
    return page;
}

// Writes the text into a new folder of its own, on the pool; none, with a log line, when it cannot.
std::unique_ptr<QTemporaryDir> WrittenPageFolder(const std::string& html) {
    // The folder and its file are removed from disk when this object is destroyed, so its owner
    // decides how long the page's file exists.
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) {
        LogHelper::LogMessage("WebControl: no folder for the HTML text: " + folder->errorString().toStdString());
        return nullptr;
    }
    std::ofstream file(folder->filePath(kHtmlFileName).toStdString(), std::ios::binary);
    file << html;
    // Closing flushes the buffer, so a write that fails only at the end, as on a full disk, still
    // shows in the stream's state tested next.
    file.close();
    if (!file) {
        LogHelper::LogMessage("WebControl: the HTML text could not be written");
        return nullptr;
    }
    return folder;
}

}  // namespace

WebControl::WebControl() : ItemRenderer(new QWidget) {
    grdContainer_ = Widget();
    grdContainer_->setObjectName("mymedia");
    gridLayout_ = new QGridLayout(grdContainer_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    InitializeControls();
}

WebControl::~WebControl() { Release(); }

void WebControl::ApplyParameters(const RendererParameters& parameters) {
    hasContainer_ = true;
    ContentUrl = parameters.Content.ContentText.value_or("");
    IsURLContent = parameters.IsOnline;
    IsMuted = parameters.IsMuted;
    AutoScrollDurationInSeconds = parameters.Content.AutoScrollDurationInSeconds;
}

// A saved value wins over the live device state: with false saved, the answer stays false even
// while the device is muted.
bool WebControl::IsMutedFromSetting() const { return MuteValueBeforePopupOpen.value_or(DeviceSound::IsMuted()); }

int WebControl::ScrollDuration() const {
    // An unset, zero or negative duration counts as 10; a value of 25 is returned as it is.
    return AutoScrollDurationInSeconds && *AutoScrollDurationInSeconds > 0 ? *AutoScrollDurationInSeconds : 10;
}

bool WebControl::EffectiveMute() const { return IsMuted || IsMutedFromSetting(); }

QWebEngineView* WebControl::webContentControl() const { return view_; }

// Drops the current page at once: blanked, then deleted with its view.
void WebControl::DropView() {
    // The timeout and the signal context go first, so that loading the blank page below is not
    // taken for the end of the real load.
    loadTimeout_.reset();
    pageSignals_.reset();
    if (!view_) return;
    view_->setUrl(QUrl(kBlankPage));
    if (page_) page_->DOMContentLoaded = nullptr;
    gridLayout_->removeWidget(view_);
    view_->hide();
    // Deletion waits for the event loop, since the view may still be in use further up the call
    // stack. The pointers are cleared at once, so the other methods see no page from here on.
    view_->deleteLater();
    view_ = nullptr;
    page_ = nullptr;
}

void WebControl::InitializeControls() {
    if (!grdContainer_) return;
    DropView();
    timerAudio_.reset();
    grdContainer_->setStyleSheet("background: transparent;");
    for (QWidget* child : {static_cast<QWidget*>(networkPicture_.data()), transparentGrid_.data()}) {
        if (child == nullptr) continue;
        gridLayout_->removeWidget(child);
        child->deleteLater();
    }
    // The ring is kept for the next load, but it has to leave the grid: AddToContainer skips
    // children that are already there and would not raise it above the new view.
    if (webViewProgressRing_) gridLayout_->removeWidget(webViewProgressRing_);

    platform::StartWebEngineGraphics();
    view_ = new QWebEngineView(grdContainer_);
    view_->hide();
    if (!webViewProgressRing_) {
        webViewProgressRing_ = new ProgressRing(grdContainer_);
        webViewProgressRing_->setFixedSize(kFirstRingSize, kFirstRingSize);
        webViewProgressRing_->setVisible(IsURLContent);
    }
}

// A std::exception on the way is logged here, and reported if there is a region cell, instead of
// reaching the awaiting caller. The event handlers can therefore discard the task.
platform::Task<void> WebControl::LoadWebViewContent() {
    // Keeps the control alive while the coroutine is suspended.
    const auto self = shared_from_this();
    if (!grdContainer_) co_return;
    try {
        InitializeControls();
        if (IsURLContent) {
            // Checked before the network, so the popup can open a local page without a connection.
            if (IsPopUp && WebContentText::IsOfflineUrl(ContentUrl)) {
                const auto file = WebContentText::LocalPageFile(ContentUrl, LumUtility::LocalFolder());
                if (!file) throw std::invalid_argument("The address " + ContentUrl + " names no page of the local folder");
                // The page may read files from its own folder and the folders below it, not from
                // the rest of the local folder.
                StartAddress(QUrl::fromLocalFile(QString::fromStdString(file->string())), file->parent_path());
            } else if (!NetworkUtility::IsInternetAvailable()) {
                ShowNoNetwork();
            } else {
                // Strict mode rejects a malformed address, where the default mode would try to
                // repair it. A text without a scheme, such as "page.html", parses as relative and
                // is refused as well.
                const QUrl address(QString::fromStdString(ContentUrl), QUrl::StrictMode);
                if (!address.isValid() || address.isRelative())
                    throw std::invalid_argument("Invalid URI: the address " + ContentUrl + " is no absolute URI");
                StartAddress(address, std::nullopt);
            }
        } else {
            co_await StartHtml();
            // The widget may have been deleted while the text was being written; the QPointer is
            // null then.
            if (!grdContainer_) co_return;
        }
        // Added last and so raised above the page, the shield receives the mouse input in its
        // place. The popup's page is interactive and gets none.
        if (!IsPopUp) {
            transparentGrid_ = new QWidget(grdContainer_);
            transparentGrid_->setObjectName("transparentGrid");
            AddToContainer(transparentGrid_);
        }
    } catch (const std::exception& failure) {
        if (webViewProgressRing_) webViewProgressRing_->hide();
        LogHelper::ExceptionLogging(failure, kDetail);
        if (hasContainer_) ReportFailure(std::current_exception());
    }
}

void WebControl::ShowNoNetwork() {
    if (webViewProgressRing_) webViewProgressRing_->hide();
    // Lasts until the next load, when InitializeControls makes the background transparent again.
    grdContainer_->setStyleSheet("background: white;");
    networkPicture_ = new PictureView(grdContainer_);
    networkPicture_->SetBackground(QColor(Qt::white));
    networkPicture_->SetStretch(PictureView::Stretch::Uniform);
    networkPicture_->SetAsset(LumConstants::OFFLINE_NETWORK_IMAGE_URL);
    AddToContainer(networkPicture_);
}

void WebControl::StartAddress(const QUrl& address, std::optional<std::filesystem::path> pageFolder) {
    page_ = NewPage(*view_, std::move(pageFolder));
    // Connected before the address is set, so that no signal of this load is missed.
    WatchPage();
    webViewProgressRing_->setFixedSize(kRingSize, kRingSize);
    webViewProgressRing_->show();
    // Runs the script again on each tick, so media elements that the page adds after loading also
    // take on the mute state and volume.
    timerAudio_ = std::make_unique<platform::DispatcherTimer>();
    timerAudio_->SetInterval(kAudioInterval);
    timerAudio_->Tick = [this] { Timer_Tick(); };
    timerAudio_->Start();
    view_->setUrl(address);
    AddToContainer(view_);
    // Each addition is raised to the top, so the ring has to follow the view to stay visible over
    // it.
    AddToContainer(webViewProgressRing_);
}

platform::Task<void> WebControl::StartHtml() {
    const auto self = shared_from_this();
    const double width = hasContainer_ ? Container().Width : 0;
    const double height = hasContainer_ ? Container().Height : 0;
    std::string html = WebContentText::SizedHtml(ContentUrl, width, height);
    htmlFolder_.reset();
    // Below this size the text travels inside an encoded address, where one byte can take three
    // characters: 524288 bytes grow to at most 1572864, still under the engine's limit of about 2
    // MB. The size tested includes the added style block.
    if (html.size() >= kLargeHtmlBytes) {
        // Remembers which view this load began with. If it is no longer the current one after the
        // wait, the result is stale, and returning destroys the new folder.
        const QPointer<QWebEngineView> view = view_;
        auto write = [html = std::move(html)] { return WrittenPageFolder(html); };
        auto folder = co_await platform::RunOnPool(write);
        // Released, or loaded again, while the text was written.
        if (!grdContainer_ || view != view_ || !view_) co_return;
        if (!folder) throw std::runtime_error("The HTML text could not be written for its page");
        htmlFolder_ = std::move(folder);
        page_ = NewPage(*view_, std::filesystem::path(htmlFolder_->path().toStdString()));
        // By default the engine keeps a page loaded from a file away from remote addresses, so the
        // text would lose its online images and scripts.
        page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        WatchPage();
        view_->setUrl(QUrl::fromLocalFile(htmlFolder_->filePath(kHtmlFileName)));
    } else {
        page_ = NewPage(*view_, std::nullopt);
        WatchPage();
        view_->setHtml(QString::fromStdString(html));
    }
    webViewProgressRing_->setFixedSize(kRingSize, kRingSize);
    webViewProgressRing_->hide();
    AddToContainer(view_);
    AddToContainer(webViewProgressRing_);
}

// Follows the page's load and its renderer: a load that fails or does not end in time, and a
// renderer that ends, are recorded as a failed play.
void WebControl::WatchPage() {
    page_->DOMContentLoaded = [this] { WebContentControl_DOMContentLoaded(); };
    // The connections below end when this object is destroyed, so resetting it cuts the lambdas
    // that capture the control.
    pageSignals_ = std::make_unique<QObject>();
    QObject* context = pageSignals_.get();
    QObject::connect(view_, &QWebEngineView::loadFinished, context, [this](bool loaded) {
        WebContentControl_NavigationCompleted();
        // Only the first load to finish within the time limit is judged. Later navigations, and a
        // load that ends after the timeout was reported, find the timer stopped and report nothing
        // more.
        if (!loadTimeout_ || !loadTimeout_->IsEnabled()) return;
        loadTimeout_->Stop();
        if (!loaded) PageFailed(PageDescription() + " did not load");
    });
    const UiPost<WebControl> post = PostTo<WebControl>();
    QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, context,
                     [post](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                         if (status == QWebEnginePage::NormalTerminationStatus) return;
                         // Posted and not run in place, because DropView destroys the context this
                         // handler is connected through and drops the page that is sending the
                         // signal.
                         post([exitCode](WebControl& self) {
                             self.DropView();
                             self.ShowNoNetwork();
                             self.PageFailed("The page's renderer ended (exit code " + std::to_string(exitCode) + ")");
                         });
                     });
    loadTimeout_ = std::make_unique<platform::DispatcherTimer>();
    loadTimeout_->SetInterval(kPageLoadTimeout);
    loadTimeout_->Tick = [this] {
        // Stopped first, so that the timeout is reported once and a late loadFinished is ignored.
        loadTimeout_->Stop();
        PageFailed(PageDescription() + " did not load within " + std::to_string(kPageLoadTimeout.count()) + " s");
    };
    loadTimeout_->Start();
}

std::string WebControl::PageDescription() const {
    return IsURLContent ? "The page " + ContentUrl : "The page of the HTML text";
}

void WebControl::PageFailed(const std::string& reason) {
    // Built without being thrown, so that failures found in signals and timers take the same path
    // of log and report as an exception.
    const std::runtime_error failure(reason);
    LogHelper::ExceptionLogging(failure, kDetail);
    if (hasContainer_) ReportFailure(std::make_exception_ptr(failure));
}

// Adds the view over the container's other children.
void WebControl::AddToContainer(QWidget* view) {
    if (view == nullptr || gridLayout_->indexOf(view) >= 0) return;
    // Centred so that it keeps its fixed size instead of filling the cell. It is not shown here,
    // because StartHtml adds it hidden.
    if (view == webViewProgressRing_) {
        gridLayout_->addWidget(view, 0, 0, Qt::AlignCenter);
    } else {
        gridLayout_->addWidget(view, 0, 0);
        view->show();
    }
    view->raise();
}

void WebControl::ChangeAudioStatus(bool muted) {
    // The audio timer goes on ticking after a page's renderer has ended; those ticks stop here, as
    // the page is gone.
    if (!page_) return;
    // The device volume is read on each run, so a timer tick also carries a changed volume into
    // the page.
    page_->runJavaScript(QString::fromStdString(WebContentText::MediaScript(muted, DeviceSound::VolumeLevel())));
}

void WebControl::WebContentControl_DOMContentLoaded() {
    if (!view_) return;
    if (webViewProgressRing_) webViewProgressRing_->hide();
    ChangeAudioStatus(EffectiveMute());
}

void WebControl::WebContentControl_NavigationCompleted() {
    if (view_) ChangeAudioStatus(EffectiveMute());
}

void WebControl::Timer_Tick() { ChangeAudioStatus(EffectiveMute()); }

void WebControl::SettingsViewModel_MuteChange() {
    if (view_) ChangeAudioStatus(IsMutedFromSetting());
}

void WebControl::LumEventListner_ContentJsonUpdated(const LumLayoutContent& content) {
    // An update for another item is ignored, and the popup, which has no region cell, ignores them
    // all.
    if (!hasContainer_ || !content.result || content.result->contentId != Container().ContentId) return;
    ContentUrl = (IsURLContent ? content.result->url : content.result->htmlForWindows).value_or("");
    [[maybe_unused]] auto reload = LoadWebViewContent();
}

std::string WebControl::ShownPicture() const {
    // A picture that is due for deletion still has a valid pointer until the event loop runs, so
    // its place in the grid decides whether it is shown.
    if (networkPicture_ && gridLayout_->indexOf(networkPicture_) >= 0) return networkPicture_->AssetUrl();
    return {};
}

bool WebControl::IsProgressRingVisible() const { return webViewProgressRing_ && webViewProgressRing_->isVisible(); }

bool WebControl::HasInputShield() const { return transparentGrid_ && gridLayout_->indexOf(transparentGrid_) >= 0; }

void WebControl::Loaded() {
    const UiPost<WebControl> post = PostTo<WebControl>();
    Subscribe(NetworkUtility::NetworkStatusChanged(), [post] {
        post([](WebControl& self) { [[maybe_unused]] auto reload = self.LoadWebViewContent(); });
    });
    Subscribe(DeviceSound::MuteChange(), [post] { post([](WebControl& self) { self.SettingsViewModel_MuteChange(); }); });
    Subscribe(LumEventListner::ContentJsonUpdated(), [post](const ContentUpdatedEventArgs& args) {
        // The content is copied into the posted call, since the event's arguments are only a
        // reference and may be gone when it runs.
        post([content = args.LayoutContent](WebControl& self) { self.LumEventListner_ContentJsonUpdated(content); });
    });
}

void WebControl::Unloaded() { Release(); }

// Stops everything and lets go of the page at once, muted and blanked first.
void WebControl::Release() {
    // Comes first, so that no further event starts a load during the teardown.
    Unsubscribe();
    timerAudio_.reset();
    // Has to precede DropView, which clears the page the script runs in.
    ChangeAudioStatus(true);
    DropView();
    // Removes the page's file from disk only after its view has been dropped.
    htmlFolder_.reset();
    for (QWidget* child : {static_cast<QWidget*>(networkPicture_.data()), transparentGrid_.data(),
                           static_cast<QWidget*>(webViewProgressRing_.data())}) {
        // A second call before the deletion is harmless, and after it the QPointers are null.
        if (child != nullptr) child->deleteLater();
    }
}

}  // namespace lumora
