#include "UserControls/WebControl.h"

#include <QGridLayout>
#include <QUrl>
#include <QWebEngineView>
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

namespace lumora {

namespace {

constexpr int kFirstRingSize = 60;
constexpr int kRingSize = 50;
constexpr const char* kBlankPage = "about:blank";
constexpr const char* kDetail = "WebControl.LoadWebViewContent";

// The page of a new view, with the folder whose files it may read.
WebPage* NewPage(QWebEngineView& view, std::optional<std::filesystem::path> pageFolder) {
    auto* page = new WebPage(std::move(pageFolder), &view);
    page->setBackgroundColor(Qt::transparent);
    view.setPage(page);
    return page;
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

bool WebControl::IsMutedFromSetting() const { return MuteValueBeforePopupOpen.value_or(DeviceSound::IsMuted()); }

int WebControl::ScrollDuration() const {
    return AutoScrollDurationInSeconds && *AutoScrollDurationInSeconds > 0 ? *AutoScrollDurationInSeconds : 10;
}

bool WebControl::EffectiveMute() const { return IsMuted || IsMutedFromSetting(); }

QWebEngineView* WebControl::webContentControl() const { return view_; }

// Drops the current page at once: blanked, then deleted with its view.
void WebControl::DropView() {
    if (!view_) return;
    view_->setUrl(QUrl(kBlankPage));
    if (page_) page_->DOMContentLoaded = nullptr;
    gridLayout_->removeWidget(view_);
    view_->hide();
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
    if (webViewProgressRing_) gridLayout_->removeWidget(webViewProgressRing_);

    view_ = new QWebEngineView(grdContainer_);
    view_->hide();
    if (!webViewProgressRing_) {
        webViewProgressRing_ = new ProgressRing(grdContainer_);
        webViewProgressRing_->setFixedSize(kFirstRingSize, kFirstRingSize);
        webViewProgressRing_->setVisible(IsURLContent);
    }
}

platform::Task<void> WebControl::LoadWebViewContent() {
    const auto self = shared_from_this();
    if (!grdContainer_) co_return;
    try {
        InitializeControls();
        if (IsURLContent) {
            if (IsPopUp && WebContentText::IsOfflineUrl(ContentUrl)) {
                const auto file = WebContentText::LocalPageFile(ContentUrl, LumUtility::LocalFolder());
                if (!file) throw std::invalid_argument("The address " + ContentUrl + " names no page of the local folder");
                StartAddress(QUrl::fromLocalFile(QString::fromStdString(file->string())), file->parent_path());
            } else if (!NetworkUtility::IsInternetAvailable()) {
                ShowNoNetwork();
            } else {
                const QUrl address(QString::fromStdString(ContentUrl), QUrl::StrictMode);
                if (!address.isValid() || address.isRelative())
                    throw std::invalid_argument("Invalid URI: the address " + ContentUrl + " is no absolute URI");
                StartAddress(address, std::nullopt);
            }
        } else {
            StartHtml();
        }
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
    grdContainer_->setStyleSheet("background: white;");
    networkPicture_ = new PictureView(grdContainer_);
    networkPicture_->SetBackground(QColor(Qt::white));
    networkPicture_->SetStretch(PictureView::Stretch::Uniform);
    networkPicture_->SetAsset(LumConstants::OFFLINE_NETWORK_IMAGE_URL);
    AddToContainer(networkPicture_);
}

void WebControl::StartAddress(const QUrl& address, std::optional<std::filesystem::path> pageFolder) {
    page_ = NewPage(*view_, std::move(pageFolder));
    page_->DOMContentLoaded = [this] { WebContentControl_DOMContentLoaded(); };
    QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool) { WebContentControl_NavigationCompleted(); });
    webViewProgressRing_->setFixedSize(kRingSize, kRingSize);
    webViewProgressRing_->show();
    timerAudio_ = std::make_unique<platform::DispatcherTimer>();
    timerAudio_->SetInterval(kAudioInterval);
    timerAudio_->Tick = [this] { Timer_Tick(); };
    timerAudio_->Start();
    view_->setUrl(address);
    AddToContainer(view_);
    AddToContainer(webViewProgressRing_);
}

void WebControl::StartHtml() {
    page_ = NewPage(*view_, std::nullopt);
    page_->DOMContentLoaded = [this] { WebContentControl_DOMContentLoaded(); };
    QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool) { WebContentControl_NavigationCompleted(); });
    webViewProgressRing_->setFixedSize(kRingSize, kRingSize);
    webViewProgressRing_->hide();
    const double width = hasContainer_ ? Container().Width : 0;
    const double height = hasContainer_ ? Container().Height : 0;
    view_->setHtml(QString::fromStdString(WebContentText::SizedHtml(ContentUrl, width, height)));
    AddToContainer(view_);
    AddToContainer(webViewProgressRing_);
}

// Adds the view over the container's other children.
void WebControl::AddToContainer(QWidget* view) {
    if (view == nullptr || gridLayout_->indexOf(view) >= 0) return;
    if (view == webViewProgressRing_) {
        gridLayout_->addWidget(view, 0, 0, Qt::AlignCenter);
    } else {
        gridLayout_->addWidget(view, 0, 0);
        view->show();
    }
    view->raise();
}

void WebControl::ChangeAudioStatus(bool muted) {
    if (!page_) return;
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
    if (!hasContainer_ || !content.result || content.result->contentId != Container().ContentId) return;
    ContentUrl = (IsURLContent ? content.result->url : content.result->htmlForWindows).value_or("");
    [[maybe_unused]] auto reload = LoadWebViewContent();
}

std::string WebControl::ShownPicture() const {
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
        post([content = args.LayoutContent](WebControl& self) { self.LumEventListner_ContentJsonUpdated(content); });
    });
}

void WebControl::Unloaded() { Release(); }

// Stops everything and lets go of the page at once, muted and blanked first.
void WebControl::Release() {
    Unsubscribe();
    timerAudio_.reset();
    ChangeAudioStatus(true);
    DropView();
    for (QWidget* child : {static_cast<QWidget*>(networkPicture_.data()), transparentGrid_.data(),
                           static_cast<QWidget*>(webViewProgressRing_.data())}) {
        if (child != nullptr) child->deleteLater();
    }
}

}  // namespace lumora
