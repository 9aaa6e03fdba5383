#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/PlayerLayout.h"
#include "platform/Clock.h"
#include "player/IContainerView.h"
#include "player/LayoutHelper.h"
#include "player/PrefetchTimer.h"
#include "player/RegionTimer.h"

// The class-level state of LayoutHelper, shared by its source files.
namespace lumora::layout_state {

// What proof-of-play rows of the playing layout carry; read from any thread.
struct ReportContext {
    std::int32_t layoutId = 0;
    std::int32_t planogramId = 0;
    std::int64_t layoutStartTimestamp = 0;
    platform::LocalTime layoutEndExpectedTime{};
};

// UI-thread state.
struct State {
    PlaybackViews views;
    bool listenersSubscribed = false;
    // Moves on at every build and tear-down; work that waited and finds it moved belongs to a layout
    // that is gone.
    std::uint64_t generation = 0;
    platform::LocalTime layoutStartDateTime{};
    bool syncContents = false;
    std::shared_ptr<IContainerView> grdLayout;
    std::shared_ptr<IContainerView> grdDisplay;
    std::vector<std::shared_ptr<RegionTimer>> regionTimers;
    std::vector<std::shared_ptr<PrefetchTimer>> prefetchTimers;
    std::optional<std::string> backgroundImageName;
    double backgroundImageTransparency = 0;
    std::optional<std::vector<MediaContent>> audios;
    double audioStartDuration = 0;
    double audioEndDuration = 0;
};

State& Ui();

ReportContext Report();
void SetReport(const ReportContext& context);
void SetLayoutStartTimestamp(std::int64_t timestamp);

std::atomic<bool>& ReportingPausedFlag();

// The server-offset current time.
platform::LocalTime Now();

// The region id of a region grid: its name as a decimal number; 0 when it is not one.
std::int32_t RegionIdOf(const IContainerView& grid);

}  // namespace lumora::layout_state
