/*
 * Checks the moves and fades that AnimationsHelper::GetAnimation applies to a region of 800 by 600
 * with two fake views. Run starts a transition, advances virtual time past its end and returns the
 * trace the views wrote. The view with content 1 leaves and the one with content 2 enters, so the
 * number in a trace line tells which view was touched.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/EnumConversions.h"
#include "player/AnimationsHelper.h"
#include "player/PlaybackFixture.h"

namespace lumora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class AnimationsHelperTest : public testing::PlaybackFixture {
protected:
    AnimationsHelperTest() {
        region->SetRect({0, 0, 800, 600});
        leaving->SetParameters(Content(1));
        entering->SetParameters(Content(2));
        entering->SetVisible(false);
        // The order of the children matters to the expectations: with the leaving view first and
        // the entering one second, an entry acts on view 2 and an exit on view 1.
        region->Append(leaving);
        region->Append(entering);
        // Drops what the setup wrote, so a test that never calls Run can still expect an empty
        // trace.
        trace->Clear();
    }

    static RendererParameters Content(std::int32_t id) {
        RendererParameters parameters;
        parameters.Content.ContentId = id;
        return parameters;
    }

    // Runs the transition to its end; the trace without time stamps.
    std::vector<std::string> Run(bool isEntry, AnimationType type, double duration = 0) {
        trace->Clear();
        auto task = AnimationsHelper::GetAnimation(runner, region, isEntry, type, duration);
        // Two seconds outlast the longest duration used here, 1000 ms, so an unfinished task means
        // a failure and not a short wait.
        dispatcher.AdvanceBy(std::chrono::seconds{2});
        EXPECT_TRUE(task.IsCompleted());
        std::vector<std::string> events;
        // Cuts off the 13 characters of the time stamp. A line shorter than that would make substr
        // throw.
        for (const auto& line : trace->Lines()) events.push_back(line.substr(13));
        return events;
    }

    std::shared_ptr<testing::FakeContainerView> region = std::make_shared<testing::FakeContainerView>(trace);
    std::shared_ptr<testing::FakeRenderer> leaving =
        std::make_shared<testing::FakeRenderer>(RendererClass::ImageControl, trace, factory->failingContent);
    std::shared_ptr<testing::FakeRenderer> entering =
        std::make_shared<testing::FakeRenderer>(RendererClass::ImageControl, trace, factory->failingContent);
};

TEST_F(AnimationsHelperTest, SlidesMoveByTheRegionsOwnSize) {
    // An entry has two steps, a jump to the start over 0 ms and a move to 0,0. An exit has one,
    // from where the view stands. For LeftToRight the entering view goes from -800 to 0 and the
    // leaving one from 0 to 800; vertical slides use the height, 600.
    struct SlideCase {
        AnimationType type;
        const char* entryStart;
        const char* exitEnd;
    };
    const SlideCase cases[] = {
        {AnimationType::LeftToRight, "offset 2 to -800,0 over 0", "offset 1 to 800,0 over 1000"},
        {AnimationType::RightToLeft, "offset 2 to 800,0 over 0", "offset 1 to -800,0 over 1000"},
        {AnimationType::TopToBottom, "offset 2 to 0,-600 over 0", "offset 1 to 0,600 over 1000"},
        {AnimationType::BottomToTop, "offset 2 to 0,600 over 0", "offset 1 to 0,-600 over 1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.type));
        // The previous case made the view visible, so it is hidden again for the check below to
        // mean something.
        entering->SetVisible(false);
        EXPECT_THAT(Run(true, c.type), ElementsAre(c.entryStart, "offset 2 to 0,0 over 1000"));
        EXPECT_TRUE(entering->IsVisible());
        EXPECT_EQ(entering->Offset(), (std::pair{0.0, 0.0}));
        EXPECT_THAT(Run(false, c.type), ElementsAre(c.exitEnd));
    }
}

TEST_F(AnimationsHelperTest, FadeInStartsAtATenthAndFadeOutEndsThere) {
    EXPECT_THAT(Run(true, AnimationType::FadeIn), ElementsAre("opacity 2 to 0.1 over 0", "opacity 2 to 1 over 1000"));
    EXPECT_TRUE(entering->IsVisible());
    EXPECT_THAT(Run(false, AnimationType::FadeIn), ElementsAre("opacity 1 to 0.1 over 1000"));
    EXPECT_DOUBLE_EQ(leaving->Opacity(), 0.1);
}

TEST_F(AnimationsHelperTest, DurationsOfZeroOrLessTakeASecond) {
    EXPECT_THAT(Run(false, AnimationType::FadeIn, -5), ElementsAre(HasSubstr("over 1000")));
    EXPECT_THAT(Run(false, AnimationType::FadeIn, 0), ElementsAre(HasSubstr("over 1000")));
    EXPECT_THAT(Run(false, AnimationType::FadeIn, 250), ElementsAre(HasSubstr("over 250")));
}

TEST_F(AnimationsHelperTest, NoAnimationShowsTheEnteringViewAtOnceAndLeavesTheOtherAlone) {
    // The cast value 9 has to behave like None and NA.
    for (const auto type : {AnimationType::None, AnimationType::NA, static_cast<AnimationType>(9)}) {
        SCOPED_TRACE(ToString(type));
        entering->SetVisible(false);
        // Called directly and not through Run, because the task has to be complete before the
        // dispatcher advances.
        auto entry = AnimationsHelper::GetAnimation(runner, region, true, type, 0);
        EXPECT_TRUE(entry.IsCompleted());
        EXPECT_TRUE(entering->IsVisible());
        auto exit = AnimationsHelper::GetAnimation(runner, region, false, type, 0);
        EXPECT_TRUE(exit.IsCompleted());
        EXPECT_TRUE(leaving->IsVisible());
        EXPECT_TRUE(trace->Lines().empty());
    }
}

TEST_F(AnimationsHelperTest, WithOneViewBothTransitionsTakeIt) {
    // View 1 is now the only child, so the entry takes it too and its trace lines carry 1 instead
    // of 2.
    region->RemoveChild(*entering);
    trace->Clear();
    EXPECT_THAT(Run(true, AnimationType::LeftToRight), ElementsAre("offset 1 to -800,0 over 0", "offset 1 to 0,0 over 1000"));
    EXPECT_THAT(Run(false, AnimationType::LeftToRight), ElementsAre("offset 1 to 800,0 over 1000"));
    region->ClearChildren();
    trace->Clear();
    // Without children there is nothing to trace, yet Run still expects the task to complete.
    EXPECT_TRUE(Run(true, AnimationType::FadeIn).empty());
}

}  // namespace
}  // namespace lumora
