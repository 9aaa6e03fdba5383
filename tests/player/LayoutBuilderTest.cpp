/*
 * Checks how a layout description becomes a tree of views: the letterboxed area, the regions
 * placed inside it, the background and the timers that play the region items. The fixture prepares
 * one layout with two regions, and Build() runs the asynchronous build to its end on the test
 * dispatcher. The tests then compare the returned grid with the static state of LayoutHelper,
 * which a later build replaces. Further tests cover what a second build, a failed build, a
 * finished download and a changed content description do to that state.
 */
#include <gtest/gtest.h>

#include <limits>

#include "download/DownloadInfo.h"
#include "foundation/LumEventListner.h"
#include "player/LayoutHelper.h"
#include "player/PlaybackFixture.h"

namespace lumora {
namespace {

using testing::FakeContainerView;

TEST(LayoutAreaTest, TheLayoutIsLetterboxedToItsAspectRatio) {
    struct AreaCase {
        AppDimension app;
        std::optional<std::string> aspect;
        ViewRect area;
    };
    const ViewRect whole{0, 0, 1920, 1080};
    // The area is the largest one of the given ratio, centred in the window. For 4:3 in 1920x1080
    // the width is 1080 * 4 / 3 = 1440 and the left edge (1920 - 1440) / 2 = 240. For 16:9 in
    // 1080x1920 the height is 1080 * 9 / 16 = 607.5 and the top (1920 - 607.5) / 2 = 656.25.
    // Spaces and a third part are ignored; a missing, zero, negative or non-numeric side gives the
    // whole window.
    const AreaCase cases[] = {
        {{1920, 1080}, "4:3", {240, 0, 1440, 1080}},
        {{1080, 1920}, "16:9", {0, 656.25, 1080, 607.5}},
        {{1920, 1080}, "16:9", whole},
        {{1920, 1080}, "32:18", whole},
        {{1920, 1080}, " 4 : 3 ", {240, 0, 1440, 1080}},
        {{1920, 1080}, "4:3:1", {240, 0, 1440, 1080}},
        {{1920, 1080}, std::nullopt, whole},
        {{1920, 1080}, "", whole},
        {{1920, 1080}, "   ", whole},
        {{1920, 1080}, "16-9", whole},
        {{1920, 1080}, ":9", whole},
        {{1920, 1080}, "16:", whole},
        {{1920, 1080}, "16:0", whole},
        {{1920, 1080}, "abc:9", whole},
        {{1920, 1080}, "-4:3", whole},
        {{0, 0}, "4:3", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Names the failing row by its ratio text, since the expectation below is the same line
        // for each row.
        SCOPED_TRACE(c.aspect.value_or("(none)"));
        EXPECT_EQ(LayoutHelper::FitLayoutArea(c.app, c.aspect), c.area);
    }
}

// GoogleTest creates a new fixture object for each test, so a test may change the layout member
// without affecting the others.
class LayoutBuilderTest : public testing::PlaybackFixture {
protected:
    static MediaContent Item(std::int32_t id, std::int32_t seconds) {
        MediaContent item;
        item.ContentId = id;
        item.ContentType = MediaContentType::WidgetClock;
        item.ContentDuration = seconds;
        return item;
    }

    // Position and size are percentages of the layout area, not pixels.
    static PlayerRegion Region(std::int32_t id, double left, double top, double width, double height,
                               std::vector<MediaContent> items) {
        PlayerRegion region;
        region.RegionId = id;
        region.LeftPosition = left;
        region.TopPosition = top;
        region.Width = width;
        region.Height = height;
        // An empty list leaves Content unset instead of storing an empty list.
        if (!items.empty()) region.Content = std::move(items);
        return region;
    }

    // The times stay text and are not checked here, so a test can pass one that the build can't
    // read.
    static ScheduledLayout Entry(const char* start, const char* end, std::optional<std::int64_t> offset = {}) {
        ScheduledLayout entry;
        entry.layoutId = 7;
        entry.planogramId = 3;
        entry.startDateTime = start;
        entry.endDateTime = end;
        entry.offsetInSeconds = offset;
        return entry;
    }

    std::shared_ptr<FakeContainerView> Build(const PlayerLayout& layout, const ScheduledLayout& entry,
                                             bool syncContents = false) {
        // The task needs the dispatcher to make progress, so the queue is run until idle before
        // the result is read. The returned grid is null when the build failed.
        auto task = LayoutHelper::GetScreenRegionsAsync(root, layout, entry, syncContents);
        dispatcher.RunUntilIdle();
        EXPECT_TRUE(task.IsCompleted());
        return std::dynamic_pointer_cast<FakeContainerView>(task.Result());
    }

    PlayerLayout layout = [] {
        PlayerLayout model;
        model.LayoutId = 7;
        model.AspectRatio = "4:3";
        model.BackgroundColor = "#FF0000";
        model.Regions = std::vector<PlayerRegion>{Region(11, 25, 10, 50, 40, {Item(1, 10), Item(2, 5)}),
                                                  Region(12, 0, 50, 100, 50, {})};
        // Region() takes no transparency, so the first region gets its 20 percent here.
        model.Regions->at(0).Transparency = 20;
        return model;
    }();
};

TEST_F(LayoutBuilderTest, RegionsArePlacedInPercentOfTheLayoutArea) {
    const auto grid = Build(layout, Entry("2024-03-15 11:00:00", "2024-03-15 12:00:00"));
    ASSERT_TRUE(grid);
    // The root already holds one child before the build; the new grid is added behind it, at index
    // 1.
    EXPECT_EQ(root->ChildCount(), 2u);
    EXPECT_EQ(root->ChildAt(1), grid);
    // The build returns the grid hidden, so making it visible is a separate step.
    EXPECT_FALSE(grid->IsVisible());

    const auto display = grid->ContainerAt(0);
    EXPECT_EQ(display->Rect(), (ViewRect{240, 0, 1440, 1080}));
    // A colour without an alpha part is opaque: "#FF0000" gives alpha 255.
    EXPECT_EQ(display->BackgroundColor(), (ArgbColor{255, 255, 0, 0}));
    ASSERT_EQ(display->ChildCount(), 2u);

    const auto first = display->ContainerAt(0);
    EXPECT_EQ(first->Name(), "11");
    // The percentages apply to the 1440x1080 area: left 25% = 360, top 10% = 108, width 50% = 720,
    // height 40% = 432. The offset of 240 is not added, as the region lies inside the display
    // container.
    EXPECT_EQ(first->Rect(), (ViewRect{360, 108, 720, 432}));
    // Transparency is the inverse of opacity: 20 percent gives 1 - 0.20 = 0.8.
    EXPECT_DOUBLE_EQ(first->Opacity(), 0.8);
    EXPECT_EQ(display->ContainerAt(1)->Rect(), (ViewRect{0, 540, 1440, 540}));

    ASSERT_EQ(LayoutHelper::RegionTimers().size(), 1u) << "a region without items gets a grid but no timer";
    EXPECT_EQ(LayoutHelper::RegionTimers()[0]->GridRegion, first);
    EXPECT_EQ(LayoutHelper::LayoutID(), 7);
    EXPECT_EQ(LayoutHelper::PlanogramID(), 3);
    EXPECT_EQ(LayoutHelper::LayoutStartDateTime(), At(11, 0, 0));
    EXPECT_EQ(LayoutHelper::LayoutEndExpectedTime(), At(12, 0, 0));
    EXPECT_FALSE(LayoutHelper::SyncContents());
}

TEST_F(LayoutBuilderTest, BackgroundColourAndImage) {
    // Text that is not a colour falls back to opaque black and does not fail the build.
    layout.BackgroundColor = "not a colour";
    layout.BackgroundImage = "55.png";
    layout.Transparency = 25;
    auto display = Build(layout, Entry("2024-03-15 11:00:00", "2024-03-15 12:00:00"))->ContainerAt(0);
    EXPECT_EQ(display->BackgroundColor(), (ArgbColor{255, 0, 0, 0}));
    ASSERT_TRUE(display->BackgroundImage());
    EXPECT_EQ(display->BackgroundImage()->AssetUrl, LumConstants::NO_BG_PIC_URL) << "no readable file: the placeholder";
    EXPECT_DOUBLE_EQ(display->BackgroundImageOpacity(), 0.75);

    // The last member is the file reader. This one knows "55.png" alone, so the bytes found below
    // prove that the build asked for exactly that name.
    LayoutHelper::Install(PlaybackViews{factory, runner, nullptr, [](const std::string& name) {
                                            return name == "55.png" ? std::optional(std::vector<unsigned char>{1, 2})
                                                                    : std::nullopt;
                                        }});
    display = Build(layout, Entry("2024-03-15 11:00:00", "2024-03-15 12:00:00"))->ContainerAt(0);
    ASSERT_TRUE(display->BackgroundImage());
    EXPECT_EQ(display->BackgroundImage()->EncodedBytes, (std::vector<unsigned char>{1, 2}));

    layout.BackgroundImage.reset();
    // Each build makes a new display container, so the result has to be fetched again; the earlier
    // one would still show its image.
    display = Build(layout, Entry("2024-03-15 11:00:00", "2024-03-15 12:00:00"))->ContainerAt(0);
    EXPECT_FALSE(display->BackgroundImage());
}

TEST_F(LayoutBuilderTest, ADownloadedBackgroundImageReplacesThePlaceholder) {
    // Shared between the test and the reader lambda, so the file can "arrive" after the layout has
    // been built.
    auto downloaded = std::make_shared<bool>(false);
    LayoutHelper::Install(PlaybackViews{factory, runner, nullptr, [downloaded](const std::string&) {
                                            return *downloaded ? std::optional(std::vector<unsigned char>{7})
                                                               : std::nullopt;
                                        }});
    layout.BackgroundImage = "55";
    const auto display = Build(layout, Entry("2024-03-15 11:00:00", "2024-03-15 12:00:00"))->ContainerAt(0);
    ASSERT_EQ(display->BackgroundImage()->AssetUrl, LumConstants::NO_BG_PIC_URL);

    *downloaded = true;
    // The completion of another file must leave the placeholder alone, although the reader would
    // now return bytes for any name.
    auto other = std::make_shared<DownloadInfo>();
    other->SetFileId("56");
    LumEventListner::RaiseFileDownloadingCompletedEvent(other);
    dispatcher.RunUntilIdle();
    EXPECT_EQ(display->BackgroundImage()->AssetUrl, LumConstants::NO_BG_PIC_URL);

    auto info = std::make_shared<DownloadInfo>();
    info->SetFileId("55");
    LumEventListner::RaiseFileDownloadingCompletedEvent(info);
    dispatcher.RunUntilIdle();
    EXPECT_EQ(display->BackgroundImage()->EncodedBytes, (std::vector<unsigned char>{7}));
    // The same container is still in use: the image was exchanged without building the layout
    // again.
    EXPECT_EQ(LayoutHelper::GrdDisplay(), display) << "the image stays in its place";
}

TEST_F(LayoutBuilderTest, AnOffsetStartsTheLayoutEarlierAndMakesItCatchUp) {
    Build(layout, Entry("2024-03-15 11:00:00", "2024-03-15 12:00:00", 90));
    // 11:00:00 minus 90 seconds is 10:58:30. The offset also turns catching up on, although
    // Build() passed false for it.
    EXPECT_EQ(LayoutHelper::LayoutStartDateTime(), At(10, 58, 30));
    EXPECT_TRUE(LayoutHelper::SyncContents());

    // An offset too large to subtract is ignored and logged, and the layout keeps its scheduled
    // start.
    Build(layout, Entry("2024-03-15 11:00:00", "2024-03-15 12:00:00", std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(LayoutHelper::LayoutStartDateTime(), At(11, 0, 0));
    Settle();
    EXPECT_TRUE(logs->Contains("is ignored"));
}

TEST_F(LayoutBuilderTest, TheNextBuildStopsThePreviousLayoutsTimersButLeavesItsViews) {
    const auto first = Build(layout, Entry("2024-03-15 11:00:00", "2024-03-15 12:00:00"));
    // Five seconds after the scheduled start lies within the ten seconds of item 1, while one
    // prefetch is still pending.
    RunUntil(At(11, 0, 5));
    const auto oldTimer = LayoutHelper::RegionTimers().at(0);
    ASSERT_TRUE(oldTimer->IsEnabled());
    ASSERT_EQ(LayoutHelper::PendingPrefetchCount(), 1u);

    const auto second = Build(layout, Entry("2024-03-15 11:00:00", "2024-03-15 12:00:00"));
    EXPECT_FALSE(oldTimer->IsEnabled());
    // The root's own first child, the old grid and the new one. Removing the old grid is left to
    // the caller, so the screen need not go blank between two layouts.
    EXPECT_EQ(root->ChildCount(), 3u);
    EXPECT_EQ(root->ChildAt(1), first);
    EXPECT_EQ(first->ContainerAt(0)->ContainerAt(0)->Describe(), "1") << "the old region keeps its item";

    LayoutHelper::ClearLayoutContents();
    // Running well past the lengths of both items shows that no stopped timer starts again and
    // that the old region no longer advances.
    RunUntil(At(11, 5, 0));
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u) << "every timer of the layouts stopped";
    EXPECT_EQ(first->ContainerAt(0)->ContainerAt(0)->Describe(), "1");
    EXPECT_EQ(second->ChildCount(), 0u);
}

TEST_F(LayoutBuilderTest, ABuildThatFailsLeavesNothingBehind) {
    // The start time is in a format the build can't read. The error is logged rather than thrown,
    // the result is null, and the root is back to its one child.
    EXPECT_FALSE(Build(layout, Entry("15.03.2024 11:00", "2024-03-15 12:00:00")));
    EXPECT_EQ(root->ChildCount(), 1u);
    EXPECT_TRUE(LayoutHelper::RegionTimers().empty());
    Settle();
    EXPECT_TRUE(logs->Contains("LayoutHelper.GetScreenRegionsAsync"));
}

TEST_F(LayoutBuilderTest, AChangedContentDescriptionUpdatesThePlayingItems) {
    Build(layout, Entry("2024-03-15 11:00:00", "2024-03-15 12:00:00"));
    LumLayoutContent content;
    content.result = LayoutContentResult{};
    // Only the item with content id 2 matches. It is changed in the data of the running region
    // timer, without a rebuild, while item 1 stays a clock.
    content.result->contentId = 2;
    content.result->contentType = "IMAGE";
    content.result->mediaUrl = "https://cms/media/2.png?sig=1";
    LayoutHelper::updateContent(content);
    const auto& items = *LayoutHelper::RegionTimers().at(0)->RegionData.Content;
    EXPECT_EQ(items[0].ContentType, MediaContentType::WidgetClock);
    EXPECT_EQ(items[1].ContentType, MediaContentType::Image);
}

}  // namespace
}  // namespace lumora
