#pragma once

#include "player/qt/QtContentRenderer.h"

namespace lumora {

// An advertisement item: an empty area that keeps the region's place; it records nothing.
class AdPlaceholderControl final : public QtContentRenderer {
public:
    AdPlaceholderControl();

    void SetParameters(const RendererParameters&) override {}
    platform::Task<void> LoadAsync() override { co_return; }
};

}  // namespace lumora
