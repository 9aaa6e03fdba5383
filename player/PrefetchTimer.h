#pragma once

#include <memory>

#include "foundation/PlayerLayout.h"
#include "platform/Clock.h"
#include "platform/DispatcherTimer.h"
#include "player/IContainerView.h"

namespace lumora {

// The UI timer that creates the next item's renderer, hidden, shortly before its switch.
class PrefetchTimer : public platform::DispatcherTimer {
public:
    using platform::DispatcherTimer::DispatcherTimer;

    std::shared_ptr<IContainerView> GridRegion;
    lumora::MediaContent MediaContent;
    bool IsAudioEnabled = false;
    // When that item becomes current.
    platform::LocalTime StartDateTime{};
};

}  // namespace lumora
