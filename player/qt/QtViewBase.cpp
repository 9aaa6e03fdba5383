/*
 * Keeps the rectangle, visibility, opacity and offset asked for a view and applies them to its
 * widget. The setters store a value first, then Place or ShowOpacity derives the widget's state
 * from the stored values, so a rectangle or offset set before AttachTo takes effect once there is
 * a parent. Detach and the destructor both end in ReleaseWidget, after which the widget pointer is
 * null and the setters return without storing anything.
 */
#include "player/qt/QtViewBase.h"

#include <QEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "player/qt/FadeEffect.h"

namespace lumora {

namespace {

// Places its view again whenever the view's parent changes size (views without a rectangle fill it).
class ParentResizeWatcher final : public QObject {
public:
    ParentResizeWatcher(QWidget* view, std::function<void()> place) : QObject(view), place_(std::move(place)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) place_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> place_;
};

int Pixel(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

QtViewBase::QtViewBase(QWidget* widget) : widget_(widget), animations_(std::make_unique<QObject>()) {}

QtViewBase::~QtViewBase() { ReleaseWidget(); }

void QtViewBase::AttachTo(QWidget* parent) {
    if (!widget_ || parent == nullptr) return;
    // A view that moves to another parent must stop following the old one; deleting the watcher
    // also removes it as an event filter.
    delete resizeWatcher_;
    widget_->setParent(parent);
    auto* watcher = new ParentResizeWatcher(widget_, [this] { Place(); });
    parent->installEventFilter(watcher);
    resizeWatcher_ = watcher;
    Place();
    ShowOpacity();
    // setParent hides the widget, so its visibility has to be applied again after the move even
    // when it has not changed.
    widget_->setVisible(visible_);
    widget_->raise();
    Loaded();
}

void QtViewBase::Detach() {
    if (!widget_) return;
    Unloaded();
    ReleaseWidget();
}

void QtViewBase::ReleaseWidget() {
    animations_.reset();
    delete resizeWatcher_;
    if (!widget_) return;
    QWidget* widget = widget_;
    // Cleared before the deletion, which deleteLater puts off to the event loop, so that later
    // calls on the view find no widget.
    widget_ = nullptr;
    widget->hide();
    widget->deleteLater();
}

ViewRect QtViewBase::RequestedRect() const {
    if (rect_) return *rect_;
    const QWidget* parent = widget_ ? widget_->parentWidget() : nullptr;
    if (parent == nullptr) return placedRect_;
    return ViewRect{0, 0, static_cast<double>(parent->width()), static_cast<double>(parent->height())};
}

void QtViewBase::ApplyRect(const ViewRect& rect) {
    if (!widget_) return;
    rect_ = rect;
    Place();
}

void QtViewBase::ApplyVisible(bool visible) {
    if (!widget_) return;
    visible_ = visible;
    widget_->setVisible(visible);
}

void QtViewBase::ApplyOpacity(double opacity) {
    if (!widget_) return;
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    ShowOpacity();
}

void QtViewBase::ApplyOffset(double x, double y) {
    if (!widget_) return;
    offset_ = QPointF(x, y);
    Place();
}

void QtViewBase::Place() {
    if (!widget_ || widget_->parentWidget() == nullptr) return;
    const ViewRect rect = RequestedRect();
    placedRect_ = rect;
    // Edges are rounded, not sizes, so that neighbouring views meet without a gap.
    const double left = rect.Left + offset_.x();
    const double top = rect.Top + offset_.y();
    // With left 10.4 and width 10.4 the edges round to 10 and 21, which gives width 11, and a
    // neighbour at 20.8 starts at 21; a rounded width of 10 would leave one column free.
    widget_->setGeometry(Pixel(left), Pixel(top), Pixel(left + rect.Width) - Pixel(left),
                         Pixel(top + rect.Height) - Pixel(top));
}

void QtViewBase::ShowOpacity() {
    if (!widget_) return;
    if (opacity_ >= 1.0) {
        widget_->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<FadeEffect*>(widget_->graphicsEffect());
    if (effect == nullptr) {
        effect = new FadeEffect(widget_);
        widget_->setGraphicsEffect(effect);
    }
    effect->SetOpacity(opacity_);
}

}  // namespace lumora
