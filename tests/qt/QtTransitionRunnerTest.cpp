/*
 * Checks that the transition runner moves and fades real views over time and that the returned
 * tasks end when they should: at the end value, at replacement by another animation of the same
 * value, or at removal of the view. Events must run for an animation to advance, so the tests wait
 * with WaitUntil and measure with a clock. The last test goes through AnimationsHelper and watches
 * a whole slide of two views.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "player/AnimationsHelper.h"
#include "player/qt/QtTransitionRunner.h"
#include "qt/QtViewFixture.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

class QtTransitionRunnerTest : public QtViewFixture {
protected:
    static QPointF OffsetOf(const std::shared_ptr<IView>& view) {
        // Reads the offset from the Qt class. Casting to a reference throws if the view is of
        // another kind, instead of giving null.
        return dynamic_cast<const QtViewBase&>(*view).Offset();
    }

    // Held by a shared pointer because AnimationsHelper takes the runner in that form.
    std::shared_ptr<QtTransitionRunner> runnerHandle = std::make_shared<QtTransitionRunner>();
    QtTransitionRunner& runner = *runnerHandle;
};

TEST_F(QtTransitionRunnerTest, AnOffsetRunsOverItsDurationOnTheEaseOutCurveToItsEndValue) {
    const std::shared_ptr<IView> view = root->AddContainer();
    QElapsedTimer clock;
    // Started before the animation, so the later check for at least 400 ms cannot fail through the
    // order of the two.
    clock.start();
    auto slide = runner.AnimateOffsetAsync(*view, -100, 50, 400ms, TransitionEasing::CircleEaseOut);
    ASSERT_FALSE(slide.IsCompleted());

    ASSERT_TRUE(WaitUntil([&] { return clock.elapsed() >= 120; }));
    // A third of the time has brought the circle ease-out curve well past half the way.
    EXPECT_LT(OffsetOf(view).x(), -60);
    EXPECT_FALSE(slide.IsCompleted());

    ASSERT_TRUE(WaitUntil([&] { return slide.IsCompleted(); }));
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(OffsetOf(view), QPointF(-100, 50));
    // The animation changes the offset alone; the layout rectangle stays as it was.
    EXPECT_EQ(view->Rect(), (ViewRect{0, 0, 320, 180}));
}

TEST_F(QtTransitionRunnerTest, AnOpacityFadesToItsEndValueAndAZeroDurationSetsItAtOnce) {
    const std::shared_ptr<IView> view = root->AddContainer();
    auto fade = runner.AnimateOpacityAsync(*view, 0.1, 200ms, TransitionEasing::CubicEaseOut);
    ASSERT_TRUE(WaitUntil([&] { return fade.IsCompleted(); }));
    EXPECT_DOUBLE_EQ(view->Opacity(), 0.1);

    auto instant = runner.AnimateOpacityAsync(*view, 0.7, 0ms, TransitionEasing::CubicEaseOut);
    // With no duration the task is complete on return, without any event having run.
    EXPECT_TRUE(instant.IsCompleted());
    EXPECT_DOUBLE_EQ(view->Opacity(), 0.7);
    auto instantOffset = runner.AnimateOffsetAsync(*view, 5, 6, 0ms, TransitionEasing::CircleEaseOut);
    EXPECT_TRUE(instantOffset.IsCompleted());
    EXPECT_EQ(OffsetOf(view), QPointF(5, 6));
}

TEST_F(QtTransitionRunnerTest, RemovingTheViewOrStartingAnotherAnimationOfTheSameValueEndsTheRunningOne) {
    const std::shared_ptr<IView> view = root->AddContainer();
    auto first = runner.AnimateOffsetAsync(*view, 300, 0, 10s, TransitionEasing::CircleEaseOut);
    auto fade = runner.AnimateOpacityAsync(*view, 0.1, 10s, TransitionEasing::CubicEaseOut);
    // Replaces the first offset animation but leaves the fade alone, as opacity is a separate
    // value.
    auto second = runner.AnimateOffsetAsync(*view, -20, 0, 100ms, TransitionEasing::CircleEaseOut);
    ASSERT_TRUE(WaitUntil([&] { return first.IsCompleted(); }, 1s));
    ASSERT_TRUE(WaitUntil([&] { return second.IsCompleted(); }, 1s));
    // The replaced animation must neither reach its own end value of 300 nor disturb that of its
    // successor.
    EXPECT_EQ(OffsetOf(view), QPointF(-20, 0));
    EXPECT_FALSE(fade.IsCompleted());

    QElapsedTimer clock;
    clock.start();
    root->RemoveChild(*view);
    ASSERT_TRUE(WaitUntil([&] { return fade.IsCompleted(); }, 1s));
    // The fade had 10 s to run, so ending this soon can only come from the removal.
    EXPECT_LT(clock.elapsed(), 500);
    auto afterRemoval = runner.AnimateOpacityAsync(*view, 1.0, 10s, TransitionEasing::CubicEaseOut);
    // Animating a view that is already removed completes at once, so a caller awaiting it is not
    // held up for 10 s.
    EXPECT_TRUE(afterRemoval.IsCompleted());
}

TEST_F(QtTransitionRunnerTest, ASlideFromLeftToRightBringsTheNewViewInFromTheLeftWhileTheOldOneLeavesRight) {
    const auto region = root->AddContainer();
    region->SetRect({0, 0, 800, 100});
    const auto leaving = region->AddContainer();
    const auto entering = region->AddContainer();
    entering->SetVisible(false);

    auto entry = AnimationsHelper::GetAnimation(runnerHandle, region, true, AnimationType::LeftToRight, 300);
    // The new view is made visible and put one region width to the left before any event runs, so
    // it does not flash at its final place.
    EXPECT_EQ(OffsetOf(entering), QPointF(-800, 0));
    EXPECT_TRUE(entering->IsVisible());
    // The same call with false moves the old view out; both run side by side over 300 ms.
    auto leave = AnimationsHelper::GetAnimation(runnerHandle, region, false, AnimationType::LeftToRight, 300);
    ASSERT_TRUE(WaitUntil([&] { return entry.IsCompleted() && leave.IsCompleted(); }));
    EXPECT_EQ(OffsetOf(entering), QPointF(0, 0));
    EXPECT_EQ(OffsetOf(leaving), QPointF(800, 0));
}

}  // namespace
}  // namespace lumora::testing
