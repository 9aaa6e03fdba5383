#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "player/IRendererFactory.h"

namespace lumora {

// A renderer shown on screen: its region's index in LayoutHelper::RegionTimers() and when.
struct ShownRenderer {
    std::size_t Region = 0;
    platform::LocalTime At{};
};

// Creates renderers through another factory and records, in server-offset time, each moment one
// of their widgets is shown, and when the first of them was painted.
class SwitchRecorder final : public IRendererFactory {
public:
    explicit SwitchRecorder(std::shared_ptr<IRendererFactory> factory) : factory_(std::move(factory)) {}

    std::shared_ptr<IContentRenderer> Create(RendererClass rendererClass, IContainerView& region) override;

    const std::vector<ShownRenderer>& Shown() const { return record_->shown; }
    std::optional<std::chrono::steady_clock::time_point> FirstPaint() const { return record_->firstPaint; }

    struct Record {
        std::vector<ShownRenderer> shown;
        std::optional<std::chrono::steady_clock::time_point> firstPaint;
    };

private:
    std::shared_ptr<IRendererFactory> factory_;
    std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

}  // namespace lumora
