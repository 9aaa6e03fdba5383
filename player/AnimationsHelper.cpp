/*
 * Moves or fades one view of a region grid and completes when the runner has finished the last
 * step. GetAnimation picks the child, AnimateView maps the animation type to a slide, a fade or no
 * motion, and SlideAsync or FadeAsync awaits the runner. An entry is put into its start state,
 * then made visible, then animated; an exit is animated and its visibility is left as it is.
 */
#include "player/AnimationsHelper.h"

#include <chrono>
#include <optional>
#include <utility>

#include "foundation/LumConstants.h"

namespace lumora {

namespace {

constexpr double kFadedOpacity = 0.1;

enum class SlideAxis { Horizontal, Vertical };

struct Slide {
    SlideAxis axis;
    // +1: the entering view comes from the negative side and the leaving one goes to the positive side.
    double direction;
};

// None covers the fade as well as the types without motion; AnimateView tells those apart.
std::optional<Slide> SlideOf(AnimationType type) {
    switch (type) {
        case AnimationType::LeftToRight: return Slide{SlideAxis::Horizontal, 1};
        case AnimationType::RightToLeft: return Slide{SlideAxis::Horizontal, -1};
        case AnimationType::TopToBottom: return Slide{SlideAxis::Vertical, 1};
        case AnimationType::BottomToTop: return Slide{SlideAxis::Vertical, -1};
        default: return std::nullopt;
    }
}

// The negated comparison also sends NaN to the default. Fractions are cut off, so 250.9 becomes
// 250 ms.
std::chrono::milliseconds DurationOf(double animateDuration) {
    if (!(animateDuration > 0)) return std::chrono::milliseconds{LumConstants::CONTENT_ANIMATE_DURATION};
    return std::chrono::milliseconds{static_cast<std::int64_t>(animateDuration)};
}

// The runner comes by reference: AnimateView's frame owns it and stays suspended until this task
// ends. The region's size is read once, so a resize during the slide does not change its distance.
platform::Task<void> SlideAsync(ITransitionRunner& runner, std::shared_ptr<IContainerView> grid,
                                std::shared_ptr<IView> view, bool isEntry, Slide slide,
                                std::chrono::milliseconds duration) {
    const ViewRect area = grid->Rect();
    const double distance = slide.axis == SlideAxis::Horizontal ? area.Width : area.Height;
    const auto at = [&](double position) {
        return slide.axis == SlideAxis::Horizontal ? std::pair{position, 0.0} : std::pair{0.0, position};
    };
    if (isEntry) {
        // LeftToRight in a region 1920 wide starts the entering view at (-1920, 0) and ends the
        // leaving one at (1920, 0); RightToLeft swaps the signs.
        const auto [startX, startY] = at(-slide.direction * distance);
        // The zero-length step places the view outside the region before it is shown; shown first,
        // it could flash at its old offset.
        co_await runner.AnimateOffsetAsync(*view, startX, startY, std::chrono::milliseconds{0},
                                           TransitionEasing::CircleEaseOut);
        view->SetVisible(true);
        co_await runner.AnimateOffsetAsync(*view, 0, 0, duration, TransitionEasing::CircleEaseOut);
    } else {
        const auto [endX, endY] = at(slide.direction * distance);
        co_await runner.AnimateOffsetAsync(*view, endX, endY, duration, TransitionEasing::CircleEaseOut);
    }
}

// The opacity is lowered before the view becomes visible, for the same reason as in a slide. An
// exit stops at 0.1, so the view stays faintly drawn until something else hides or removes it.
platform::Task<void> FadeAsync(ITransitionRunner& runner, std::shared_ptr<IView> view, bool isEntry,
                               std::chrono::milliseconds duration) {
    if (isEntry) {
        co_await runner.AnimateOpacityAsync(*view, kFadedOpacity, std::chrono::milliseconds{0},
                                            TransitionEasing::CubicEaseOut);
        view->SetVisible(true);
        co_await runner.AnimateOpacityAsync(*view, 1.0, duration, TransitionEasing::CubicEaseOut);
    } else {
        co_await runner.AnimateOpacityAsync(*view, kFadedOpacity, duration, TransitionEasing::CubicEaseOut);
    }
}

}  // namespace

// A lone child is the entering view itself, since there is nothing to leave. An empty grid gives
// null, which AnimateView takes as nothing to do.
std::shared_ptr<IView> AnimationsHelper::GetChild(const IContainerView& grid, bool isEntry) {
    if (grid.ChildCount() == 0) return nullptr;
    return grid.ChildAt(isEntry && grid.ChildCount() > 1 ? 1 : 0);
}

// Not a coroutine itself: the child is chosen at the moment of the call, so children added or
// removed during the transition do not change which view moves.
platform::Task<void> AnimationsHelper::GetAnimation(std::shared_ptr<ITransitionRunner> runner,
                                                    std::shared_ptr<IContainerView> grdContainer,
                                                    bool isEntryAnimation, AnimationType animationType,
                                                    double animateDuration) {
    if (!grdContainer) return AnimateView(std::move(runner), nullptr, nullptr, isEntryAnimation, animationType, animateDuration);
    auto view = GetChild(*grdContainer, isEntryAnimation);
    return AnimateView(std::move(runner), std::move(grdContainer), std::move(view), isEntryAnimation, animationType,
                       animateDuration);
}

platform::Task<void> AnimationsHelper::AnimateView(std::shared_ptr<ITransitionRunner> runner, std::shared_ptr<IContainerView> grdContainer,
                                                   std::shared_ptr<IView> view, bool isEntryAnimation,
                                                   AnimationType animationType, double animateDuration) {
    if (!runner || !grdContainer || !view) co_return;
    const auto duration = DurationOf(animateDuration);
    if (const auto slide = SlideOf(animationType)) {
        co_await SlideAsync(*runner, grdContainer, view, isEntryAnimation, *slide, duration);
    } else if (animationType == AnimationType::FadeIn) {
        co_await FadeAsync(*runner, view, isEntryAnimation, duration);
    } else if (isEntryAnimation) {
        // For the remaining types an entry just appears and an exit does nothing.
        view->SetVisible(true);
    }
}

}  // namespace lumora
