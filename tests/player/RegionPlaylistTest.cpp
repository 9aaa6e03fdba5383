/*
 * Plays a three-item region on a simulated clock and compares the trace of created, animated and
 * removed items with exact times. BuildAt sets the clock, builds the layout through LayoutHelper
 * and shows it; RunUntil then moves time forward, and the tests read the trace, the region's
 * children and its timer. Item slots are counted from the layout's start, not from the moment of
 * building, so late builds and late ticks fall back into the same 30-second cycle. In the expected
 * times the first item appears 200 ms after building, later items are created hidden 400 ms before
 * their switch, and an old item leaves 20 ms after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "player/LayoutHelper.h"
#include "player/PlaybackFixture.h"

namespace lumora {
namespace {

using ::testing::ElementsAre;
using testing::FakeContainerView;

// Region 1 plays A (10 s), B (5 s) and C (15 s) in a layout scheduled from 12:00:00 to 13:00:00.
class RegionPlaylistTest : public testing::PlaybackFixture {
protected:
    static MediaContent Item(std::int32_t id, std::int32_t seconds, MediaContentType kind = MediaContentType::Image) {
        MediaContent item;
        item.ContentId = id;
        item.ContentType = kind;
        item.ContentDuration = seconds;
        item.ContentText = std::to_string(id) + ".png";
        return item;
    }

    // Builds the layout at the given moment and shows it, as the schedule does.
    void BuildAt(platform::LocalTime moment, bool syncContents, const char* end = "2024-03-15 13:00:00") {
        // The clock is set before the layout is built, because the item that is due depends on the
        // current time.
        SetNow(moment);
        PlayerRegion region;
        region.RegionId = 1;
        region.Width = 50;
        region.Height = 50;
        region.Content = items;
        PlayerLayout layout;
        layout.LayoutId = 7;
        layout.AspectRatio = "4:3";
        layout.Regions = std::vector<PlayerRegion>{region};
        ScheduledLayout entry;
        entry.layoutId = 7;
        entry.startDateTime = "2024-03-15 12:00:00";
        entry.endDateTime = end;
        auto task = LayoutHelper::GetScreenRegionsAsync(root, layout, entry, syncContents);
        // Runs the queued work so that the task has its result before Result is read.
        dispatcher.RunUntilIdle();
        grid = std::dynamic_pointer_cast<FakeContainerView>(task.Result());
        ASSERT_TRUE(grid);
        grid->SetVisible(true);
        // Drops what building and showing have traced, so the expectations start with the first
        // item's creation.
        trace->Clear();
    }

    // Reads grid, so BuildAt must have run first. The outer container is the grid's first child
    // and the region is the first child of that.
    std::shared_ptr<FakeContainerView> Region() const { return grid->ContainerAt(0)->ContainerAt(0); }

    std::vector<std::string> Lines(const std::string& text) const { return trace->Matching(text); }

    std::vector<MediaContent> items{Item(1, 10), Item(2, 5), Item(3, 15)};
    std::shared_ptr<FakeContainerView> grid;
};

TEST_F(RegionPlaylistTest, SwitchesAreCountedFromTheLayoutsStart) {
    // The slots are A from 0 to 10 s, B from 10 to 15 and C from 15 to 30. B is therefore created
    // at 12:00:09.600, switched in at 12:00:10.000, and A is removed at 12:00:10.020.
    BuildAt(At(11, 59, 59, 500), false);
    RunUntil(At(12, 0, 31));
    EXPECT_THAT(Lines("create"), ElementsAre("11:59:59.700 create 1", "12:00:09.600 create 2 hidden",
                                             "12:00:14.600 create 3 hidden", "12:00:29.600 create 1 hidden"));
    EXPECT_THAT(Lines("remove"),
                ElementsAre("12:00:10.020 remove 1", "12:00:15.020 remove 2", "12:00:30.020 remove 3"));
    EXPECT_EQ(Region()->Describe(), "1");
    // A is on its second round since 12:00:30, and its 10 seconds put the next tick at 12:00:40.
    EXPECT_EQ(LayoutHelper::RegionTimers()[0]->TickDateTime, At(12, 0, 40));
}

TEST_F(RegionPlaylistTest, TheEntryRunsTwentyMillisecondsAheadOfTheExit) {
    items[0].ExitAnimation = AnimationType::LeftToRight;
    items[1].EntryAnimation = AnimationType::FadeIn;
    BuildAt(At(11, 59, 59, 500), false);
    RunUntil(At(12, 0, 12));
    // B's fade starts with the switch at 10.000 and A's slide at 10.020. The slide takes 1000 ms
    // and A is removed when it has ended, at 11.020, so both items are in the region meanwhile.
    EXPECT_THAT(trace->Lines(),
                ElementsAre("11:59:59.700 create 1", "11:59:59.700 load 1", "12:00:09.600 create 2 hidden",
                            "12:00:09.600 load 2", "12:00:10.000 opacity 2 to 0.1 over 0",
                            "12:00:10.000 opacity 2 to 1 over 1000", "12:00:10.020 offset 1 to 720,0 over 1000",
                            "12:00:11.020 remove 1"));
    EXPECT_EQ(Region()->Describe(), "2");
}

TEST_F(RegionPlaylistTest, ARebuildInTheMiddleShowsTheItemDueNow) {
    items[2].ContentType = MediaContentType::Video;
    // The first item appears at 12:01:17.300, which is 77.3 s after the layout's start. Two cycles
    // take 60 s, and the remaining 17.3 s lie in C's slot from 15 to 30.
    BuildAt(At(12, 1, 17, 100), true);
    RunUntil(At(12, 1, 31));
    EXPECT_THAT(Lines("create"), ElementsAre("12:01:17.300 create 3", "12:01:29.600 create 1 hidden"));
    EXPECT_THAT(Lines("remove"), ElementsAre("12:01:30.020 remove 3"));
    const auto& video = factory->Created().front()->Parameters();
    // The video is told when its slot began, 12:01:15, and not when it was created. It does not
    // loop, since other items follow it.
    EXPECT_EQ(video.StartDateTime, At(12, 1, 15));
    EXPECT_FALSE(video.IsLooping);
}

TEST_F(RegionPlaylistTest, CatchUpBoundaries) {
    struct CatchUpCase {
        const char* name;
        platform::LocalTime builtAt;
        const char* firstItem;
        platform::LocalTime firstSwitch;
    };
    // Each build time plus 200 ms gives the moment that decides. 12:00:59.800 leads to 60 s, two
    // whole cycles with nothing left over, so A starts afresh. 12:00:09.800 leads to exactly 10 s,
    // which belongs to B: a slot includes its start and excludes its end.
    const CatchUpCase cases[] = {
        {"within 200 ms of the start", At(11, 59, 59, 900), "12:00:00.100 create 1", At(12, 0, 10)},
        {"a whole number of cycles", At(12, 0, 59, 800), "12:01:00.000 create 1", At(12, 1, 10)},
        {"exactly at an item's end", At(12, 0, 9, 800), "12:00:10.000 create 2", At(12, 0, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildAt(c.builtAt, true);
        // Stops 100 ms after the first item appears, well before another one is due.
        RunUntil(c.builtAt + std::chrono::milliseconds{300});
        EXPECT_THAT(Lines("create"), ElementsAre(c.firstItem));
        EXPECT_EQ(LayoutHelper::RegionTimers()[0]->TickDateTime, c.firstSwitch);
        // Clears this case's layout before the next is built, so that index 0 refers to the new
        // region's timer.
        LayoutHelper::ClearLayoutContents();
        dispatcher.RunUntilIdle();
    }
}

TEST_F(RegionPlaylistTest, ALateTickShortensTheNextIntervalInsteadOfDrifting) {
    BuildAt(At(11, 59, 59, 500), false);
    RunUntil(At(12, 0, 9, 500));
    // The stall lasts from 9.500 to 11.000, past both the prefetch due at 9.600 and the switch due
    // at 10.000. B then starts a second late but still ends at 15.000, so it is shown for 4
    // seconds instead of 5.
    dispatcher.StallFor(std::chrono::milliseconds{1500});
    RunUntil(At(12, 0, 16));
    EXPECT_THAT(Lines("create"), ElementsAre("11:59:59.700 create 1", "12:00:11.000 create 2 hidden",
                                             "12:00:14.600 create 3 hidden"));
    EXPECT_THAT(Lines("remove"), ElementsAre("12:00:11.020 remove 1", "12:00:15.020 remove 2"));
}

TEST_F(RegionPlaylistTest, ATickLateByMoreThanAnItemMovesOnToTheItemDueNow) {
    BuildAt(At(11, 59, 59, 500), false);
    RunUntil(At(12, 0, 9, 500));
    // The clock stands still until 16.500, when B's slot from 10 to 15 is already over. The late
    // prefetch still creates B, which is removed at the same instant unseen, and C takes over from
    // A until its regular end at 30.000.
    dispatcher.StallFor(std::chrono::milliseconds{7000});
    RunUntil(At(12, 0, 31));
    EXPECT_THAT(Lines("create"), ElementsAre("11:59:59.700 create 1", "12:00:16.500 create 2 hidden", "12:00:16.500 create 3 hidden",
                                             "12:00:29.600 create 1 hidden"));
    EXPECT_THAT(Lines("remove"), ElementsAre("12:00:16.500 remove 2", "12:00:16.520 remove 1",
                                             "12:00:30.020 remove 3"));
    EXPECT_EQ(Region()->Describe(), "1");
}

TEST_F(RegionPlaylistTest, ASingleItemLoadsOnceAndLoops) {
    items = {Item(5, 10, MediaContentType::Video)};
    BuildAt(At(11, 59, 59, 500), false);
    // Runs half an hour past the layout's end. A single item has nothing to switch to, so it is
    // loaded once, loops by itself and needs no timer.
    RunUntil(At(13, 30, 0));
    ASSERT_EQ(factory->Created().size(), 1u);
    EXPECT_TRUE(factory->Created()[0]->Parameters().IsLooping);
    EXPECT_EQ(factory->Created()[0]->LoadCount(), 1);
    EXPECT_EQ(Region()->Describe(), "5");
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
}

TEST_F(RegionPlaylistTest, NothingChangesFromTheLayoutsEnd) {
    BuildAt(At(11, 59, 59, 500), false, "2024-03-15 12:00:20");
    RunUntil(At(12, 0, 16));
    // C began at 12:00:15 and would end at 12:00:30, after the layout's end at 12:00:20. No
    // prefetch is planned, and C stays on screen.
    EXPECT_EQ(LayoutHelper::PendingPrefetchCount(), 0u) << "the next switch lies after the end";
    RunUntil(At(12, 1, 0));
    EXPECT_THAT(Lines("create"), ElementsAre("11:59:59.700 create 1", "12:00:09.600 create 2 hidden",
                                             "12:00:14.600 create 3 hidden"));
    EXPECT_EQ(Region()->Describe(), "3");
    EXPECT_FALSE(LayoutHelper::RegionTimers()[0]->IsEnabled());
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
}

TEST_F(RegionPlaylistTest, AnItemWithoutRendererEmptiesTheRegionAndTheNextAppearsOnTime) {
    items[1].ContentType = MediaContentType::Audio;
    BuildAt(At(11, 59, 59, 500), false);
    RunUntil(At(12, 0, 12));
    // A has left at 12:00:10.020 although nothing replaces it: an item that cannot be shown keeps
    // its slot as an empty region.
    EXPECT_EQ(Region()->Describe(), "");
    RunUntil(At(12, 0, 14, 700));
    // Square brackets in the description mark a child that is still hidden.
    EXPECT_EQ(Region()->Describe(), "[3]") << "the prefetched item waits for its switch";
    RunUntil(At(12, 0, 15, 100));
    EXPECT_EQ(Region()->Describe(), "3");
    RunUntil(At(12, 0, 31));
    EXPECT_EQ(Region()->Describe(), "1");
}

TEST_F(RegionPlaylistTest, AFailedPrefetchIsMadeUpAtTheSwitch) {
    BuildAt(At(11, 59, 59, 500), false);
    RunUntil(At(12, 0, 9, 700));
    // At 9.700 the region holds A at index 0 and the hidden B at index 1. Removing B imitates a
    // failed prefetch, and the switch at 10.000 has to create it again.
    Region()->RemoveChildAt(1);
    RunUntil(At(12, 0, 11));
    EXPECT_THAT(Lines("create"), ElementsAre("11:59:59.700 create 1", "12:00:09.600 create 2 hidden",
                                             "12:00:10.000 create 2 hidden"));
    EXPECT_EQ(Region()->Describe(), "2");
}

TEST_F(RegionPlaylistTest, PlaylistsWhoseItemsAllLastNothingShowTheirFirstItem) {
    // With durations of 0 the cycle has no length, so no position in it can be computed and no
    // switch is planned; the first item simply stays.
    items = {Item(1, 0), Item(2, 0)};
    BuildAt(At(11, 59, 59, 500), true);
    RunUntil(At(12, 5, 0));
    EXPECT_EQ(Region()->Describe(), "1");
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
    Settle();
    EXPECT_TRUE(logs->Contains("lasts 0 seconds"));
}

}  // namespace
}  // namespace lumora
