/*
 * Tests the pure timing arithmetic of background audio: when a window opens and closes relative to
 * the time already elapsed, and where in a looping playlist a late start lands. The offset that
 * the first calculation yields is the kind of value the second one takes.
 */
#include <gtest/gtest.h>

#include "player/BackgroundAudioPlan.h"

namespace lumora {
namespace {

using BackgroundAudioPlan::PlanWindow;
using BackgroundAudioPlan::StartingPoint;

TEST(BackgroundAudioPlanTest, TheWindowIsMeasuredFromTheBuildOrCaughtUpWithinIt) {
    struct Case {
        const char* name;
        double elapsedMs;
        double start;
        double end;
        bool playNow;
        std::optional<double> startIn;
        std::optional<double> endIn;
        double offset;
        bool endPassed;
    };
    // Start and end are in seconds, all other times in milliseconds. At 25000 elapsed with a
    // window of 10 to 60, the audio is 25000 - 10000 = 15000 in and ends in 60000 - 25000 = 35000.
    // An end of 0, or one before the start, counts as no end.
    const Case cases[] = {
        {"no window", 0, 0, 0, true, std::nullopt, std::nullopt, 0, false},
        {"at the boundary", 0, 10, 60, false, 10000, 60000, 0, false},
        {"start 0, end 30", 0, 0, 30, true, std::nullopt, 30000, 0, false},
        {"end before start", 0, 30, 20, false, 30000, std::nullopt, 0, false},
        {"caught up 25 s in", 25000, 10, 60, true, std::nullopt, 35000, 15000, false},
        {"caught up before the start", 4000, 10, 60, false, 6000, 56000, 0, false},
        {"caught up past the end", 100000, 10, 60, true, std::nullopt, std::nullopt, 90000, true},
        {"caught up without an end", 100000, 10, 0, true, std::nullopt, std::nullopt, 90000, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto window = PlanWindow(test.elapsedMs, test.start, test.end);
        EXPECT_EQ(window.playNow, test.playNow);
        EXPECT_EQ(window.startInMs, test.startIn);
        EXPECT_EQ(window.endInMs, test.endIn);
        EXPECT_EQ(window.offsetMs, test.offset);
        EXPECT_EQ(window.endPassed, test.endPassed);
    }
}

TEST(BackgroundAudioPlanTest, ACatchUpStartsAtItsPlaceInTheLoopingPlaylist) {
    const std::vector<double> playlist{40, 30};
    const auto first = StartingPoint(playlist, 15000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->item, 0u);
    EXPECT_EQ(first->positionMs, 15000);
    // The first item lasts 40 s, so 50 s falls 10 s into the second.
    const auto second = StartingPoint(playlist, 50000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->item, 1u);
    EXPECT_EQ(second->positionMs, 10000);
    // Longer than the playlist: the offset modulo its 70 s.
    const auto looped = StartingPoint(playlist, 155000);
    ASSERT_TRUE(looped);
    EXPECT_EQ(looped->item, 0u);
    EXPECT_EQ(looped->positionMs, 15000);
    // No starting point is returned when the playlist begins at its top: at offset 0 and at
    // exactly one full loop of 70 s. A playlist with no length has no place to start from either.
    EXPECT_EQ(StartingPoint(playlist, 0), std::nullopt);
    EXPECT_EQ(StartingPoint(playlist, 70000), std::nullopt);
    EXPECT_EQ(StartingPoint({0, 0}, 5000), std::nullopt);
}

}  // namespace
}  // namespace lumora
