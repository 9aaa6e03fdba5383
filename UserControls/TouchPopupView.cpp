/*
 * Lays a popup with a web page and a close button over a page widget. SetPopupWebControl makes the
 * web control on first use and loads the address; Open sizes the popup to the page and shows it;
 * Close hides it and drops the web control, so the next address gets a new one. The owner hears
 * through CloseRequested that the button was clicked and through Activity that the popup is in
 * use, by input or by a started page load.
 */
#include "UserControls/TouchPopupView.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "UserControls/WebControl.h"

namespace lumora {
namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::KeyPress:
            return true;
        default:
            return false;
    }
}

// Takes every press that reaches it, so that nothing in the popup reaches the page below.
class PopupWidget final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // An ignored press would go on to the parent widget, which is the page.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

TouchPopupView::TouchPopupView(QWidget& page) : page_(page) {
    popupMain_ = new PopupWidget(&page_);
    popupMain_->setObjectName("popupMain");
    popupMain_->setAutoFillBackground(true);
    popupMain_->setStyleSheet("#popupMain { background: white; }");
    auto* pnlWebView = new QVBoxLayout(popupMain_);
    pnlWebView->setContentsMargins(0, 0, 0, 0);
    pnlWebView->setSpacing(0);
    grdWebView_ = new QWidget(popupMain_);
    grdWebView_->setObjectName("grdWebView");
    pnlWebView->addWidget(grdWebView_, 1);
    btnPopupClose_ = new QPushButton(QObject::tr("Close"), popupMain_);
    btnPopupClose_->setObjectName("btnPopupClose");
    btnPopupClose_->setFixedHeight(kCloseButtonHeight);
    pnlWebView->addWidget(btnPopupClose_);
    QObject::connect(btnPopupClose_, &QPushButton::clicked, this, [this] {
        if (CloseRequested) CloseRequested();
    });
    // A child that is not hidden explicitly would appear together with the page.
    popupMain_->hide();
    page_.installEventFilter(this);
    // Input goes to the widget it is meant for, often a child of the popup, so it is watched for
    // the whole application; the filter on the page serves resizing.
    qApp->installEventFilter(this);
}

TouchPopupView::~TouchPopupView() {
    qApp->removeEventFilter(this);
    if (ucWebView_) ucWebView_->Detach();
}

bool TouchPopupView::IsOpen() const { return popupMain_ && !popupMain_->isHidden(); }

void TouchPopupView::Open() {
    if (!popupMain_) return;
    Page_SizeChanged();
    popupMain_->show();
    popupMain_->raise();
}

void TouchPopupView::Close() {
    if (popupMain_) popupMain_->hide();
    // The signal is disconnected while the web view can still be reached through ucWebView_, which
    // is detached and reset below.
    ucWebView_Unloaded();
    if (ucWebView_) ucWebView_->Detach();
    ucWebView_.reset();
}

platform::Task<void> TouchPopupView::SetPopupWebControl(const std::string& url) {
    if (!ucWebView_ && grdWebView_) {
        ucWebView_ = std::make_shared<WebControl>();
        ucWebView_->IsPopUp = true;
        ucWebView_->AttachTo(grdWebView_);
    }
    if (!ucWebView_) co_return;
    // Close may reset ucWebView_ during the load. The copy keeps the control alive until then, and
    // the comparison afterwards skips a closed or replaced one.
    const std::shared_ptr<WebControl> web = ucWebView_;
    web->ContentUrl = url;
    web->IsURLContent = true;
    web->IsPopUp = true;
    co_await web->LoadWebViewContent();
    if (web == ucWebView_) ucWebView_Loaded();
}

void TouchPopupView::SetMuteValueBeforePopupOpen(std::optional<bool> muted) {
    if (ucWebView_) ucWebView_->MuteValueBeforePopupOpen = muted;
}

PopupPoint TouchPopupView::PointerPosition() const {
    const QPointF position = page_.mapFromGlobal(QCursor::pos().toPointF());
    return {static_cast<float>(position.x()), static_cast<float>(position.y())};
}

void TouchPopupView::ucWebView_Loaded() {
    QWebEngineView* view = ucWebView_ ? ucWebView_->webContentControl() : nullptr;
    if (view == nullptr) return;
    QObject::connect(view, &QWebEngineView::loadStarted, this, [this] {
        if (Activity) Activity();
    });
}

void TouchPopupView::ucWebView_Unloaded() {
    QWebEngineView* view = ucWebView_ ? ucWebView_->webContentControl() : nullptr;
    if (view != nullptr) QObject::disconnect(view, &QWebEngineView::loadStarted, this, nullptr);
}

void TouchPopupView::Page_SizeChanged() {
    if (!popupMain_ || page_.size().isEmpty()) return;
    popupMain_->setGeometry(page_.rect());
}

bool TouchPopupView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &page_ && event->type() == QEvent::Resize) {
        Page_SizeChanged();
    } else if (IsInput(event->type()) && IsOpen() && Activity) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        // Input elsewhere in the application is no sign that the popup is in use.
        if (widget != nullptr && (widget == popupMain_ || popupMain_->isAncestorOf(widget))) Activity();
    }
    // Events are only observed; returning true would keep them from their widgets.
    return false;
}

}  // namespace lumora
