#pragma once

#include "player/IView.h"
#include "player/qt/QtViewBase.h"

namespace lumora {

// An engine view interface (IView or one derived from it) implemented over a widget.
template <typename Interface>
class QtView : public Interface, public QtViewBase {
public:
    explicit QtView(QWidget* widget) : QtViewBase(widget) {}

    void SetRect(const ViewRect& rect) override { ApplyRect(rect); }
    ViewRect Rect() const override { return RequestedRect(); }
    void SetVisible(bool visible) override { ApplyVisible(visible); }
    bool IsVisible() const override { return RequestedVisible(); }
    void SetOpacity(double opacity) override { ApplyOpacity(opacity); }
    double Opacity() const override { return RequestedOpacity(); }
    void SetOffset(double x, double y) override { ApplyOffset(x, y); }
};

}  // namespace lumora
