#pragma once

#include <string>

namespace lumora {

// A rectangle in view pixels, relative to the parent view's top-left corner.
struct ViewRect {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;

    bool operator==(const ViewRect&) const = default;
};

// What the playback engine changes on any view it places: a region cell, the layout area, a renderer.
// Views are handed out as shared handles; a handle stays valid after its view has been removed from
// the screen, and every operation on a removed view does nothing (its getters keep the last values).
class IView {
public:
    virtual ~IView() = default;

    // The requested place in the parent; a view without one fills its parent.
    virtual void SetRect(const ViewRect& rect) = 0;
    virtual ViewRect Rect() const = 0;

    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;

    // 0 (transparent) to 1 (opaque).
    virtual void SetOpacity(double opacity) = 0;
    virtual double Opacity() const = 0;

    // A render translation that does not change the view's place (slide transitions).
    virtual void SetOffset(double x, double y) = 0;
};

}  // namespace lumora
