#pragma once

#include <QEasingCurve>

#include "player/ITransitionRunner.h"

namespace lumora {

// Transitions over Qt's animation framework, on the views' widgets. A new animation of a view's
// offset or opacity ends the one that runs on the same value; removing the view ends both.
class QtTransitionRunner final : public ITransitionRunner {
public:
    platform::Task<void> AnimateOffsetAsync(IView& view, double x, double y, std::chrono::milliseconds duration,
                                            TransitionEasing easing) override;
    platform::Task<void> AnimateOpacityAsync(IView& view, double opacity, std::chrono::milliseconds duration,
                                             TransitionEasing easing) override;

    // The cubic Bézier of the easing.
    static QEasingCurve CurveOf(TransitionEasing easing);
};

}  // namespace lumora
