#pragma once

#include <chrono>

#include "platform/Task.h"
#include "player/IView.h"

namespace lumora {

// Easing curves of the transitions, as cubic Bézier control points.
enum class TransitionEasing {
    // (0.075, 0.82), (0.165, 1.0): slides.
    CircleEaseOut,
    // (0.215, 0.61), (0.355, 1.0): fades.
    CubicEaseOut,
};

// Runs the animation primitives of playlist transitions on the UI thread; the playback engine
// (AnimationsHelper) decides which view moves where and when. A duration of 0 sets the value at
// once. Each task completes when the animation has finished, or at once when the view is gone.
class ITransitionRunner {
public:
    virtual ~ITransitionRunner() = default;

    // Moves the view's render offset from where it is to (x, y).
    virtual platform::Task<void> AnimateOffsetAsync(IView& view, double x, double y,
                                                    std::chrono::milliseconds duration,
                                                    TransitionEasing easing) = 0;
    // Changes the view's opacity from what it is to the given value.
    virtual platform::Task<void> AnimateOpacityAsync(IView& view, double opacity,
                                                     std::chrono::milliseconds duration,
                                                     TransitionEasing easing) = 0;
};

}  // namespace lumora
