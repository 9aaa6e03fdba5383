#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "player/IView.h"

class QObject;

namespace lumora {

// The state of a view that the playback engine places, kept beside the widget that shows it. The
// widget lives as long as the handle, or until its Qt parent deletes it; after Detach the handle
// keeps its last values and changes nothing on screen.
class QtViewBase {
public:
    explicit QtViewBase(QWidget* widget);
    virtual ~QtViewBase();
    QtViewBase(const QtViewBase&) = delete;
    QtViewBase& operator=(const QtViewBase&) = delete;

    // Null once the view has been removed or its widget deleted.
    QWidget* Widget() const { return widget_; }
    QPointF Offset() const { return offset_; }
    // The parent of the animations that run on this view; they end when the view goes.
    QObject* AnimationOwner() const { return animations_.get(); }

    // Makes the widget a child of the parent, placed, with its visibility and opacity applied.
    void AttachTo(QWidget* parent);
    // Unloads the view, then takes it off the screen and releases its widget.
    void Detach();

protected:
    // The view has been placed into its container (a renderer subscribes its handlers here).
    virtual void Loaded() {}
    // The view is leaving the screen: stop and let go of everything.
    virtual void Unloaded() {}

    void ApplyRect(const ViewRect& rect);
    // The requested rectangle, or the parent's whole area when none was requested.
    ViewRect RequestedRect() const;
    void ApplyVisible(bool visible);
    bool RequestedVisible() const { return visible_; }
    void ApplyOpacity(double opacity);
    double RequestedOpacity() const { return opacity_; }
    void ApplyOffset(double x, double y);

private:
    void Place();
    void ShowOpacity();
    void ReleaseWidget();

    QPointer<QWidget> widget_;
    QPointer<QObject> resizeWatcher_;
    std::unique_ptr<QObject> animations_;
    std::optional<ViewRect> rect_;
    // Where the view was placed last, kept for a view that has left its parent.
    ViewRect placedRect_;
    bool visible_ = true;
    double opacity_ = 1.0;
    QPointF offset_;
};

}  // namespace lumora
