#pragma once

#include <memory>
#include <optional>

#include "foundation/PlayerLayout.h"
#include "platform/Clock.h"
#include "platform/DispatcherTimer.h"
#include "player/IContainerView.h"

namespace lumora {

// The UI timer that steps one region's playlist; switch times are counted from the layout's start.
class RegionTimer : public platform::DispatcherTimer {
public:
    using platform::DispatcherTimer::DispatcherTimer;

    std::shared_ptr<IContainerView> GridRegion;
    PlayerRegion RegionData;
    // The item on screen; none until the first tick.
    std::optional<int> CurrentIndex;
    // The next switch time (server-offset local time); the layout's start at creation.
    platform::LocalTime TickDateTime{};
};

}  // namespace lumora
