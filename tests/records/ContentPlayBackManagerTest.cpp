/*
 * Checks how playback reports are collected in the database: a start opens a row or merges into an
 * open one, ending a run closes the rows, reads return closed rows, and a purge removes the rows
 * it is given. Content starts, app runs and interruptions are kept apart but follow this same
 * course. The manager is called through static functions, so rows from earlier steps carry over
 * within a test.
 */
#include <vector>

#include "foundation/LumConstants.h"
#include "records/ContentPlayBackManager.h"
#include "records/DatabaseFixture.h"
#include "records/PlayBackWidgetType.h"

namespace lumora {
namespace {

// A row that failed for this reason turns into a played one when the content starts later; a row
// that failed with "codec" does not.
constexpr const char* kDownloading = LumConstants::CONTENT_STILL_DOWNLOADING;

// One start of an item of layout 20 (planogram 10) in the run that started at 1000.
LumContentPlayBackReport Start(std::int32_t contentId, const char* status, const char* reason, std::int64_t playedAt,
                               bool playing = true, std::int32_t regionId = 1,
                               std::optional<std::string> widgetType = std::nullopt) {
    LumContentPlayBackReport report;
    report.startTimeOfCampaign = 1000;
    report.planogramId = 10;
    report.campaignId = 20;
    report.regionId = regionId;
    report.contentId = contentId;
    report.playbackStatus = status;
    report.contentLastPlayed = playedAt;
    report.reasonForFailure = reason;
    report.widgetType = std::move(widgetType);
    report.CurrentlyPlaying = playing;
    report.ExpectedEndTimeOfCampaign = "2024-03-15 11:00:00";
    return report;
}

// The starts are added in order; the fields after them are what the single resulting row must
// hold.
struct MergeCase {
    const char* name;
    std::vector<LumContentPlayBackReport> starts;
    const char* status;
    const char* reason;
    std::int64_t lastPlayed;
    bool playing;
};

class ContentPlayBackManagerTest : public testing::DatabaseFixture {
protected:
    // Rows can be read only once closed, so the run is ended first, at 9000. The empty report
    // keeps front() off an empty vector, and the caller's checks then fail under the case's name.
    static LumContentPlayBackReport OnlyClosedRow() {
        ContentPlayBackManager::UpdateContentPlayBackEnding(9000);
        const auto rows = ContentPlayBackManager::GetContentPlayBack();
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? LumContentPlayBackReport{} : rows.front();
    }
};

TEST_F(ContentPlayBackManagerTest, LaterStartsOfAKeyMergeIntoItsOpenRow) {
    // CurrentlyPlaying follows the latest start in each case. A later "YES" moves the last played
    // time, but clears a failure only if its reason was kDownloading. A later failure overwrites
    // status and reason and keeps the time: "gone" at 200 leaves 100. The lower-case "yes" is
    // stored but not taken as a success, so the time stays at 100 there too.
    const std::vector<MergeCase> cases = {
        {"first start", {Start(1, "YES", "", 100)}, "YES", "", 100, true},
        {"played again", {Start(1, "YES", "", 100), Start(1, "YES", "", 200, false)}, "YES", "", 200, false},
        {"download finished", {Start(1, "NO", kDownloading, 100), Start(1, "YES", "", 200)}, "YES", "", 200, true},
        {"other failure stays",
         {Start(1, "NO", "codec", 100, false), Start(1, "YES", "", 200)},
         "NO",
         "codec",
         200,
         true},
        {"played then failed", {Start(1, "YES", "", 100), Start(1, "NO", "gone", 200, false)}, "NO", "gone", 100, true},
        {"status is case-sensitive",
         {Start(1, "NO", kDownloading, 100), Start(1, "yes", "", 200)},
         "yes",
         "",
         100,
         true},
    };
    for (const MergeCase& test : cases) {
        // OnlyClosedRow has closed the rows of the case before, so the read returns them and the
        // purge leaves none to merge into.
        ContentPlayBackManager::DeleteContentPlayBack(ContentPlayBackManager::GetContentPlayBack());
        for (const auto& start : test.starts) ContentPlayBackManager::AddContentPlayBack(start);
        const LumContentPlayBackReport row = OnlyClosedRow();
        EXPECT_EQ(row.playbackStatus, test.status) << test.name;
        EXPECT_EQ(row.reasonForFailure, test.reason) << test.name;
        EXPECT_EQ(row.contentLastPlayed, test.lastPlayed) << test.name;
        EXPECT_EQ(row.CurrentlyPlaying, test.playing) << test.name;
        EXPECT_EQ(row.endTimeOfCampaign, 9000) << test.name;
    }
}

TEST_F(ContentPlayBackManagerTest, RowsAreKeyedWithoutRegionAndWithWidgetType) {
    ContentPlayBackManager::AddContentPlayBack(Start(1, "YES", "", 100, true, 1));
    ContentPlayBackManager::AddContentPlayBack(Start(1, "YES", "", 150, true, 2));
    ContentPlayBackManager::AddContentPlayBack(Start(1, "YES", "", 160, true, 2, "CLOCK"));
    // An empty widget type has the same key as none, so this start joins the first row, which ends
    // with the time 170 and the region 1 it was opened with. Only "CLOCK" opens a second row.
    ContentPlayBackManager::AddContentPlayBack(Start(1, "YES", "", 170, true, 2, ""));
    ContentPlayBackManager::UpdateContentPlayBackEnding(9000);

    const auto rows = ContentPlayBackManager::GetContentPlayBack();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].regionId, 1);
    EXPECT_EQ(rows[0].widgetType, "");
    EXPECT_EQ(rows[0].contentLastPlayed, 170);
    EXPECT_EQ(rows[1].widgetType, "CLOCK");
    EXPECT_EQ(rows[1].tpappId, 0);
    EXPECT_EQ(rows[1].startTimeOfCampaign, 1000);
    EXPECT_EQ(rows[1].ExpectedEndTimeOfCampaign, "2024-03-15 11:00:00");
}

TEST_F(ContentPlayBackManagerTest, OnlyClosedRowsAreReadAndANewRunOpensNewRows) {
    ContentPlayBackManager::AddContentPlayBack(Start(1, "YES", "", 100));
    EXPECT_TRUE(ContentPlayBackManager::GetContentPlayBack().empty());
    // The read gives nothing while the row is open, so this purge must leave that row, which is
    // closed at 5000 below.
    ContentPlayBackManager::DeleteContentPlayBack(ContentPlayBackManager::GetContentPlayBack());

    ContentPlayBackManager::UpdateContentPlayBackEnding(5000);
    // The first row is closed, so the same key opens a new row. Merged, the failure would have
    // overwritten the "YES" of the finished run.
    ContentPlayBackManager::AddContentPlayBack(Start(1, "NO", "gone", 6000));
    // Clears the flag on the open row; the closed first row keeps its true.
    ContentPlayBackManager::RemoveCurrentlyPlaying(1);
    ContentPlayBackManager::UpdateContentPlayBackEnding(7000);
    // A second ending changes nothing: the row keeps the 7000 it was closed with.
    ContentPlayBackManager::UpdateContentPlayBackEnding(8000);

    const auto rows = ContentPlayBackManager::GetContentPlayBack();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].playbackStatus, "YES");
    EXPECT_EQ(rows[0].endTimeOfCampaign, 5000);
    EXPECT_TRUE(rows[0].CurrentlyPlaying);
    EXPECT_EQ(rows[1].playbackStatus, "NO");
    EXPECT_EQ(rows[1].endTimeOfCampaign, 7000);
    EXPECT_FALSE(rows[1].CurrentlyPlaying);
}

TEST_F(ContentPlayBackManagerTest, AppAndInterruptionRowsAreNotDuplicated) {
    ContentPlayBackManager::AddPlayBackTPA(7, 100);
    // App 7 already has an open row, so this start is ignored and 100 stays.
    ContentPlayBackManager::AddPlayBackTPA(7, 200);
    ContentPlayBackManager::AddContentPlayBackError(300, "Touch URL x was playing");
    // An interruption starting at 300 is already there, so this one is dropped with its reason and
    // its end. The next starts at 500 and arrives already closed at 600.
    ContentPlayBackManager::AddContentPlayBackError(300, "Media player down", 400);
    ContentPlayBackManager::AddContentPlayBackError(500, "Media player down", 600);
    EXPECT_TRUE(ContentPlayBackManager::GetPlayBackTPA().empty());

    ContentPlayBackManager::UpdatePlayBackEndingTPA(900);
    // Closes only the open interruption: the one that ended at 600 is not moved to 950.
    ContentPlayBackManager::UpdateContentPlayBackErrorEnding(950);
    // The earlier row is closed, so this start must not touch its times, and a run that is still
    // open does not appear in the read below.
    ContentPlayBackManager::AddPlayBackTPA(7, 1000);

    const auto apps = ContentPlayBackManager::GetPlayBackTPA();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].tpaStartTime, 100);
    EXPECT_EQ(apps[0].tpaEndTime, 900);
    const auto interruptions = ContentPlayBackManager::GetContentPlayBackError();
    ASSERT_EQ(interruptions.size(), 2u);
    EXPECT_EQ(interruptions[0].reasonForFailure, "Touch URL x was playing");
    EXPECT_EQ(interruptions[0].endTimeOfFailure, 950);
    EXPECT_EQ(interruptions[1].endTimeOfFailure, 600);
}

TEST_F(ContentPlayBackManagerTest, PurgesRemoveOnlyTheRowsThatWereSent) {
    ContentPlayBackManager::AddContentPlayBack(Start(1, "YES", "", 100));
    ContentPlayBackManager::AddPlayBackTPA(7, 100);
    ContentPlayBackManager::AddContentPlayBackError(100, "Media player down", 200);
    ContentPlayBackManager::UpdateContentPlayBackEnding(1000);
    ContentPlayBackManager::UpdatePlayBackEndingTPA(1000);
    // The snapshots stand for what an upload sends. The purges get these rows and not a time or a
    // state, so rows closed in the meantime survive.
    const auto sentRows = ContentPlayBackManager::GetContentPlayBack();
    const auto sentApps = ContentPlayBackManager::GetPlayBackTPA();
    const auto sentErrors = ContentPlayBackManager::GetContentPlayBackError();

    // While the upload is in flight, the next run ends and new interruptions close.
    ContentPlayBackManager::AddContentPlayBack(Start(2, "YES", "", 1100));
    ContentPlayBackManager::UpdateContentPlayBackEnding(2000);
    ContentPlayBackManager::AddPlayBackTPA(8, 1500);
    ContentPlayBackManager::UpdatePlayBackEndingTPA(2000);
    ContentPlayBackManager::AddContentPlayBackError(1500, "Media player down", 1600);

    ContentPlayBackManager::DeleteContentPlayBack(sentRows);
    ContentPlayBackManager::DeletePlayBackTPA(sentApps);
    ContentPlayBackManager::DeleteContentPlayBackError(sentErrors);

    const auto rows = ContentPlayBackManager::GetContentPlayBack();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].contentId, 2);
    const auto apps = ContentPlayBackManager::GetPlayBackTPA();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].tpAppId, 8);
    const auto errors = ContentPlayBackManager::GetContentPlayBackError();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].startTimeOfFailure, 1500);
}

TEST(PlayBackWidgetTypeTest, WidgetKindsHaveTheirNames) {
    // "Image" and blank or absent kinds have no widget type. Names are matched by case, so
    // "widgetclock" is not the clock and falls to "ADVERTISEMENT".
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {"WidgetClock", "CLOCK"}, {"WidgetCalendar", "CALENDAR"},     {"WidgetWeather", "WEATHER"},
        {"HDMI", "HDMI-IN"},      {"Advertisement", "ADVERTISEMENT"}, {"Image", std::nullopt},
        {"   ", std::nullopt},    {std::nullopt, std::nullopt},       {"widgetclock", "ADVERTISEMENT"},
    };
    for (const auto& [kind, widgetType] : cases) {
        EXPECT_EQ(LumUtility::GetWidgetTypeForPlackBackReport(kind), widgetType) << kind.value_or("(none)");
        // Both functions must agree: a kind is a widget exactly when it has a widget type.
        EXPECT_EQ(LumUtility::IsWidgetType(kind), widgetType.has_value()) << kind.value_or("(none)");
    }
}

}  // namespace
}  // namespace lumora
