#pragma once

#include <memory>

#include "foundation/Enumerations.h"
#include "platform/Task.h"
#include "player/IContainerView.h"
#include "player/ITransitionRunner.h"

namespace lumora {

// The entry and exit transitions of playlist items in a region: the leaving item is child 0, the
// entering one child 1. Slides move by the region's own width or height; fades go between
// opacity 0.1 and 1; every entry makes its view visible. No state.
class AnimationsHelper {
public:
    // Completes when the transition has finished. A duration of 0 or less means 1000 ms.
    static platform::Task<void> GetAnimation(std::shared_ptr<ITransitionRunner> runner, std::shared_ptr<IContainerView> grdContainer,
                                             bool isEntryAnimation, AnimationType animationType,
                                             double animateDuration);

    // The same transition on a given view of the region grid.
    static platform::Task<void> AnimateView(std::shared_ptr<ITransitionRunner> runner, std::shared_ptr<IContainerView> grdContainer,
                                            std::shared_ptr<IView> view, bool isEntryAnimation,
                                            AnimationType animationType, double animateDuration);

    // The view to animate: child 1 for an entry when there are two or more children, else child 0.
    static std::shared_ptr<IView> GetChild(const IContainerView& grid, bool isEntry);
};

}  // namespace lumora
