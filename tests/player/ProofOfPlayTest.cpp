/*
 * Checks how playback becomes proof-of-play rows, from the items a region shows through
 * LayoutHelper to what ContentPlayBackManager stores. Build loads a layout, RunUntil moves the
 * virtual clock through its items, and a row stays open until a boundary, an interruption, an
 * outage or CloseRowsAt closes it. Rows are written by background jobs, so Settle has to run
 * before they are read. A row's start time is that of the layout, or of the end of an app's
 * interruption, and not the moment its item appeared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "foundation/LumUtilityTime.h"
#include "player/LayoutHelper.h"
#include "player/PlaybackFixture.h"
#include "records/ContentPlayBackManager.h"

namespace lumora {
namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::IsEmpty;

// Layout 7 (planogram 3) from 12:00:00 to 12:30:00: region 4 shows image 1 for 10 s, then a clock
// (content 2) for 10 s.
class ProofOfPlayTest : public testing::PlaybackFixture {
protected:
    // Half a second before the layout starts, so a test can report content after Build and before
    // the region's first item is recorded.
    ProofOfPlayTest() { SetNow(At(11, 59, 59, 500)); }

    static MediaContent Item(std::int32_t id, MediaContentType kind) {
        MediaContent item;
        item.ContentId = id;
        item.ContentType = kind;
        item.ContentDuration = 10;
        return item;
    }

    // Runs queued work without moving the clock, so on return the layout is loaded but its first
    // item has no row yet. Tests call RunUntil to start the playback.
    void Build(std::vector<MediaContent> items = {Item(1, MediaContentType::Image),
                                                  Item(2, MediaContentType::WidgetClock)}) {
        PlayerRegion region;
        region.RegionId = 4;
        region.Width = 100;
        region.Height = 100;
        region.Content = std::move(items);
        PlayerLayout layout;
        layout.LayoutId = 7;
        layout.Regions = std::vector<PlayerRegion>{region};
        ScheduledLayout entry;
        entry.layoutId = 7;
        entry.planogramId = 3;
        entry.startDateTime = "2024-03-15 12:00:00";
        entry.endDateTime = "2024-03-15 12:30:00";
        auto task = LayoutHelper::GetScreenRegionsAsync(root, layout, entry, false);
        dispatcher.RunUntilIdle();
        ASSERT_TRUE(task.Result());
    }

    static std::int64_t Unix(platform::LocalTime moment) { return LumUtility::GetUnixTimeStamp(moment, true); }

    // Closes the open rows at the moment and returns every closed row.
    std::vector<LumContentPlayBackReport> CloseRowsAt(platform::LocalTime moment) {
        // Rows still waiting to be written must reach the table first, or the closing would miss
        // them. The moment is independent of the virtual clock and may lie ahead of it.
        Settle();
        ContentPlayBackManager::UpdateContentPlayBackEnding(Unix(moment));
        return ContentPlayBackManager::GetContentPlayBack();
    }
};

// The table keeps no widget type as the empty text.
auto Row(std::int32_t contentId, const char* status, const char* reason, const char* widgetType, std::int64_t start) {
    // Compares five fields and leaves out the end time, which tests check separately where it
    // matters.
    return ::testing::AllOf(::testing::Field(&LumContentPlayBackReport::contentId, contentId),
                            ::testing::Field(&LumContentPlayBackReport::playbackStatus, status),
                            ::testing::Field(&LumContentPlayBackReport::reasonForFailure, reason),
                            ::testing::ResultOf([](const LumContentPlayBackReport& row) {
                                return row.widgetType.value_or("");
                            }, widgetType),
                            ::testing::Field(&LumContentPlayBackReport::startTimeOfCampaign, start));
}

TEST_F(ProofOfPlayTest, ShownAndFailedItemsWriteRows) {
    factory->failingContent->insert(1);
    Build();
    // The image's 10 s are over at 12:00:10, so at 12:00:11 both items have had their turn.
    RunUntil(At(12, 0, 11));
    const std::int64_t start = Unix(At(12, 0, 0));
    const auto rows = CloseRowsAt(At(12, 0, 12));
    // Both rows start at 12:00:00 although the clock item came on 10 s later, because
    // startTimeOfCampaign holds the start of the layout.
    EXPECT_THAT(rows, ElementsAre(Row(1, "NO", LumConstants::CONTENT_NOT_AVAILABLE, "", start),
                                  Row(2, "YES", "", "CLOCK", start)));
    const auto& row = rows.front();
    EXPECT_EQ(row.planogramId, 3);
    EXPECT_EQ(row.campaignId, 7);
    EXPECT_EQ(row.regionId, 4);
    EXPECT_EQ(row.ExpectedEndTimeOfCampaign, "2024-03-15 12:30:00");
    // The end is the closing moment, even for the item that failed.
    EXPECT_EQ(row.endTimeOfCampaign, Unix(At(12, 0, 12)));
}

TEST_F(ProofOfPlayTest, AnHdmiItemWritesOneNotPlayedRowThoughTheSwitchRecordedItFirst) {
    Build({Item(5, MediaContentType::HDMI), Item(1, MediaContentType::Image)});
    RunUntil(At(12, 0, 1));
    // Lets the switch's own row for the HDMI item be written before the failure arrives, which is
    // the order under test.
    Settle();
    // As the HDMI control does once it is loaded, here after the switch recorded the item.
    const auto& created = factory->Created();
    const auto hdmi = std::ranges::find_if(created, [](const auto& renderer) {
        return renderer->Class() == RendererClass::HdmiControl;
    });
    ASSERT_NE(hdmi, created.end());
    (*hdmi)->Parameters().ReportFailure(std::runtime_error("Not Supported"));
    // With 10 s for each item the region returns to the HDMI item at 12:00:20, and content 5 must
    // still have a single row.
    RunUntil(At(12, 0, 21));

    const std::int64_t start = Unix(At(12, 0, 0));
    EXPECT_THAT(CloseRowsAt(At(12, 0, 22)),
                ElementsAre(Row(5, "NO", "Not Supported", "HDMI-IN", start), Row(1, "YES", "", "", start)));
}

TEST_F(ProofOfPlayTest, ABlankReasonIsAPlay) {
    Build();
    // A reason made of spaces counts as no failure and is stored empty. The clock still stands at
    // 11:59:59.500, so this is the only row, yet it starts at 12:00:00 with the layout.
    LayoutHelper::PlaybackContentReportCollection(9, 4, "   ", std::nullopt);
    const auto rows = CloseRowsAt(At(12, 0, 1));
    EXPECT_THAT(rows, ElementsAre(Row(9, "YES", "", "", Unix(At(12, 0, 0)))));
}

TEST_F(ProofOfPlayTest, TheBoundaryClosesRowsHalfASecondAfterTheTick) {
    Build();
    RunUntil(At(12, 0, 5));
    // Jumps the clock without playing the items in between, so the image's row stays the only one.
    // The boundary then closes it at 12:29:59.550 plus 500 ms, which is 12:30:00.050.
    SetNow(At(12, 29, 59, 550));
    LayoutHelper::UpdateEndingPlayBackLayout(std::nullopt, std::nullopt, true);
    Settle();
    const auto rows = ContentPlayBackManager::GetContentPlayBack();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].endTimeOfCampaign, Unix(At(12, 30, 0, 50)));
}

TEST_F(ProofOfPlayTest, AThirdPartyAppPausesRecordingAndItsEndReopensTheItemsOnScreen) {
    Build();
    RunUntil(At(12, 0, 5));
    // Starting app 5 closes the open row and pauses recording until UpdateEndingPlayBackTPA.
    LayoutHelper::UpdateEndingPlayBackLayout(5, std::nullopt, false);
    Settle();
    EXPECT_TRUE(LayoutHelper::ReportingPaused());
    EXPECT_THAT(ContentPlayBackManager::GetContentPlayBack(), ElementsAre(Row(1, "YES", "", "", Unix(At(12, 0, 0)))));

    RunUntil(At(12, 0, 15));
    LayoutHelper::PlaybackContentReportCollection(1, 4, "failed while covered", std::nullopt);
    Settle();
    // Removes the image's closed row, so that the check for emptiness sees just what was written
    // during the pause.
    ContentPlayBackManager::DeleteContentPlayBack(ContentPlayBackManager::GetContentPlayBack());
    EXPECT_THAT(CloseRowsAt(At(12, 0, 15)), IsEmpty()) << "nothing is written while the app covers the screen";

    LayoutHelper::UpdateEndingPlayBackTPA();
    Settle();
    EXPECT_FALSE(LayoutHelper::ReportingPaused());
    EXPECT_THAT(ContentPlayBackManager::GetPlayBackTPA(),
                ElementsAre(FieldsAre(5, Unix(At(12, 0, 5)), Unix(At(12, 0, 15)), ::testing::_)));
    // The layout's start moves to the end of the interruption. By then the region has gone on to
    // content 2, so that item is reopened with 12:00:15 as its start, not the image that the app
    // had covered.
    EXPECT_EQ(LayoutHelper::LayoutStartTimestamp(), Unix(At(12, 0, 15)));
    EXPECT_THAT(CloseRowsAt(At(12, 0, 16)), ElementsAre(Row(2, "YES", "", "", Unix(At(12, 0, 15)))));
}

TEST_F(ProofOfPlayTest, TheTouchPageIsRecordedAsAnInterruption) {
    Build();
    RunUntil(At(12, 0, 5));
    LayoutHelper::UpdateEndingPlayBackLayout(std::nullopt, "https://touch.example/menu", false);
    RunUntil(At(12, 1, 0));
    LayoutHelper::UpdateEndingTouchURL();
    Settle();
    const auto errors = ContentPlayBackManager::GetContentPlayBackError();
    ASSERT_EQ(errors.size(), 1u);
    // A touch page is stored among the playback errors with a reason built from its address,
    // whereas an app goes to the list read by GetPlayBackTPA.
    EXPECT_EQ(errors[0].reasonForFailure, "Touch URL https://touch.example/menu was playing");
    EXPECT_EQ(errors[0].startTimeOfFailure, Unix(At(12, 0, 5)));
    EXPECT_EQ(errors[0].endTimeOfFailure, Unix(At(12, 1, 0)));
}

TEST_F(ProofOfPlayTest, AnInterruptionEndingJustBeforeTheLayoutsEndReopensNothing) {
    Build();
    RunUntil(At(12, 0, 5));
    LayoutHelper::UpdateEndingPlayBackLayout(5, std::nullopt, false);
    // Leaves 800 ms of the layout, too little for its items to be reopened. The pause must end all
    // the same.
    RunUntil(At(12, 29, 59, 200));
    ContentPlayBackManager::DeleteContentPlayBack(CloseRowsAt(At(12, 29, 59, 200)));
    LayoutHelper::UpdateEndingPlayBackTPA();
    EXPECT_THAT(CloseRowsAt(At(12, 29, 59, 500)), IsEmpty());
    EXPECT_FALSE(LayoutHelper::ReportingPaused());
}

TEST_F(ProofOfPlayTest, AnOutageWithoutHistoryIsRecordedAsTheLastThirtySecondsAndNoRowEndsBeforeItStarts) {
    Build();
    RunUntil(At(12, 0, 5));
    // With no history the outage is taken to have begun 30 s ago, at 11:59:35. The open row
    // started at 12:00:00, after that, so its end is held at its own start and its length is zero.
    auto task = LayoutHelper::UnscheduledOFFContentPlayBack();
    Settle();
    ASSERT_TRUE(task.IsCompleted());
    const auto rows = ContentPlayBackManager::GetContentPlayBack();
    ASSERT_EQ(rows.size(), 1u);
    // Opened less than thirty seconds ago: it ends where it starts.
    EXPECT_EQ(rows[0].endTimeOfCampaign, rows[0].startTimeOfCampaign);
    // Confirms that the row really started after the assumed beginning of the outage; otherwise
    // the limit on its end would not be exercised.
    EXPECT_GT(rows[0].startTimeOfCampaign, Unix(At(12, 0, 5) - std::chrono::seconds{30}));
    const auto errors = ContentPlayBackManager::GetContentPlayBackError();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].reasonForFailure, "Media player down");
    EXPECT_EQ(errors[0].startTimeOfFailure, Unix(At(12, 0, 5) - std::chrono::seconds{30}));
    EXPECT_EQ(errors[0].endTimeOfFailure, Unix(At(12, 0, 5)));
}

}  // namespace
}  // namespace lumora
