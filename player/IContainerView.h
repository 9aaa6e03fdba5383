#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/LumUtilityColor.h"
#include "player/IView.h"

namespace lumora {

// How a background image covers its container: stretched to it (Fill), or scaled to cover it with
// its aspect kept and the overflow cut off equally on both sides (UniformToFill).
enum class ImageStretch { Fill, UniformToFill };

// An image for a container's background: the encoded bytes of a stored file, or a packaged asset
// address ("ms-appx:///Assets/NoImageBG.png") when there are no bytes.
struct ViewImage {
    std::vector<unsigned char> EncodedBytes;
    std::string AssetUrl;
    ImageStretch Stretch = ImageStretch::Fill;
    // An image that cannot be read leaves the container's current background (else none shows).
    bool KeepCurrentIfUnreadable = false;

    bool operator==(const ViewImage&) const = default;
};

// A grid that holds ordered child views: a later child lies above an earlier one (the z-order).
// Children are clipped to the container's rectangle.
class IContainerView : public virtual IView {
public:
    // The region id as decimal text for a region cell; empty otherwise.
    virtual void SetName(const std::string& name) = 0;
    virtual std::string Name() const = 0;

    // Painted behind every child; none paints nothing (the parent shows through).
    virtual void SetBackgroundColor(std::optional<ArgbColor> color) = 0;
    // Behind every child, covering the container as its stretch says, at the given opacity; none
    // removes it.
    virtual void SetBackgroundImage(std::optional<ViewImage> image, double opacity) = 0;

    virtual std::size_t ChildCount() const = 0;
    // The same handle for the same child every time, so that handles can be compared.
    virtual std::shared_ptr<IView> ChildAt(std::size_t index) const = 0;
    // Appends a new, visible, empty container as the last child.
    virtual std::shared_ptr<IContainerView> AddContainer() = 0;
    // Removes the child from the screen and releases it (a renderer stops and lets go of its media).
    virtual void RemoveChildAt(std::size_t index) = 0;
    // The same for the child with this handle; nothing when it is not a child.
    virtual void RemoveChild(const IView& child) = 0;
    virtual void ClearChildren() = 0;
};

}  // namespace lumora
