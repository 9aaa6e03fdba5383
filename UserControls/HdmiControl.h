#pragma once

#include "player/qt/QtContentRenderer.h"

namespace lumora {

// The HDMI-input item: the player cannot show the panel's input inside a region, so the region
// stays empty and each load of the control records that the item was not played.
class HdmiControl final : public QtContentRenderer {
public:
    HdmiControl();

    void SetParameters(const RendererParameters& parameters) override;
    platform::Task<void> LoadAsync() override { co_return; }

protected:
    void Loaded() override;

private:
    void ReportNotSupported();

    RendererParameters parameters_;
    bool hasParameters_ = false;
    bool isLoaded_ = false;
    bool isReported_ = false;
};

}  // namespace lumora
