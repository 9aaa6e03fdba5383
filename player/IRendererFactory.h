#pragma once

#include <memory>

#include "player/IContainerView.h"
#include "player/IContentRenderer.h"

namespace lumora {

// Creates renderers; the playback engine maps each content kind to a class (RendererMapping).
class IRendererFactory {
public:
    virtual ~IRendererFactory() = default;

    // Creates a renderer of the class and appends it as the region's last child, visible; the
    // region owns it. None when it cannot be created.
    virtual std::shared_ptr<IContentRenderer> Create(RendererClass rendererClass, IContainerView& region) = 0;
};

}  // namespace lumora
