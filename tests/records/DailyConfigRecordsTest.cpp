/*
 * Checks how daily configuration records and the on and off moments of the panels are collected,
 * caught up after downtime and uploaded. The tests seed stored positions (the milestone date and
 * the last on and off ticks), set the virtual clock, run a collection task to its end, then read
 * back the tables and positions. What gets recorded lies between a position and the clock, so both
 * have to be set before the task runs. The last test also sends the records to a scripted server.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/SettingsHelper.h"
#include "records/DailyConfigRecords.h"
#include "records/DataCollectionManager.h"
#include "records/PanelStatusManager.h"
#include "records/ReportingFixture.h"
#include "support/RunTaskToEnd.h"

namespace lumora {
namespace {

using C = LumConstants;
using platform::LocalTime;

// Has to equal the path the upload posts to, or the scripted 500 below would never reach the
// upload.
constexpr const char* CONFIG_PATH = "/dataCollection/v2/config/all";

// 2024-03-15 is a Friday; the panels go on at 09:00 and off at 22:00.
class DailyConfigRecordsTest : public testing::ReportingFixture {
protected:
    DailyConfigRecordsTest() {
        // With a single panel, one recorded moment gives one panel row, which is why four missed
        // moments later mean four rows.
        StorePanels({1});
        Configure(C::SETTING_PANEL_ON_TIME_KEY, "09:00:00");
        Configure(C::SETTING_PANEL_OFF_TIME_KEY, "22:00:00");
    }
    static void Configure(const char* key, const std::string& value) { SettingsHelper::AddSetting(key, value, false); }
    static void Store(const char* key, LocalTime moment) {
        SettingsHelper::SaveLocalStorageValue(key, LumExtensions::ToLumDateTimeString(moment));
    }
    void Now(LocalTime moment) { dispatcher.VirtualClock().SetLocalNow(moment); }
    static std::int64_t Stamp(LocalTime moment) { return LumUtility::GetUnixTimeStamp(moment, true); }

    static std::vector<std::int64_t> ConfigDays() {
        std::vector<std::int64_t> days;
        for (const auto& day : DataCollectionManager::GetDataCollectionConfig()) days.push_back(day.configDate);
        return days;
    }
    static std::vector<std::int64_t> SampleTimes(bool deviceDown) {
        std::vector<std::int64_t> times;
        for (const auto& sample : DataCollectionManager::GetDataCollection())
            if (sample.isDeviceDown == deviceDown) times.push_back(sample.timeOfStatus);
        return times;
    }
    static std::vector<std::int64_t> PanelTimes() {
        std::vector<std::int64_t> times;
        for (const auto& panel : PanelStatusManager::GetPanelStatus().panels)
            for (const auto& status : panel.panelStatuses) times.push_back(status.timestamp.value_or(0));
        return times;
    }
};

TEST_F(DailyConfigRecordsTest, FirstPanelOnTickRecordsTodayAndTheLiveTickOnly) {
    Now(At(9, 0, 0));

    testing::RunTaskToEnd(dispatcher, LumUtility::PendingConfigCollection(false, true, false, At(9, 0, 0)));

    EXPECT_EQ(ConfigDays(), std::vector<std::int64_t>{Stamp(At(0, 0, 0))});
    const auto day = DataCollectionManager::GetDataCollectionConfig().at(0);
    EXPECT_EQ(day.panelOnTime, "09:00:00");
    EXPECT_EQ(day.panelOffTime, "22:00:00");
    EXPECT_TRUE(SampleTimes(true).empty());
    EXPECT_EQ(SampleTimes(false), std::vector<std::int64_t>{Stamp(At(9, 0, 0))});
    EXPECT_EQ(PanelTimes(), std::vector<std::int64_t>{Stamp(At(9, 0, 0))});
    EXPECT_EQ(FlatText(C::LAST_PANEL_ON_TICK_DATETIME), "2024-03-15 09:00:00");
    EXPECT_EQ(FlatText(C::STATUS_REPORT_MILESTONE_DATE), "2024-03-15 00:00:00");
}

TEST_F(DailyConfigRecordsTest, DaysAndMomentsMissedWhileOffAreRecordedAsDown) {
    // Last ran on Monday the 18th until 20:00.
    Store(C::STATUS_REPORT_MILESTONE_DATE, At(0, 0, 0, 18));
    Store(C::LAST_PANEL_ON_TICK_DATETIME, At(9, 0, 0, 18));
    Store(C::LAST_PANEL_OFF_TICK_DATETIME, At(22, 0, 0, 17));
    // Between the positions and the 20th at 10:00 lie the on moments of the 19th and 20th and the
    // off moments of the 18th and 19th. The off moment of the 20th is still ahead at 22:00 and
    // must not appear.
    Now(At(10, 0, 0, 20));

    testing::RunTaskToEnd(dispatcher, LumUtility::PendingConfigCollection(false, false, false, std::nullopt));

    EXPECT_EQ(ConfigDays(), (std::vector<std::int64_t>{Stamp(At(0, 0, 0, 19)), Stamp(At(0, 0, 0, 20))}));
    // On moments come before off moments, so the list as a whole is not in time order.
    EXPECT_EQ(SampleTimes(true), (std::vector<std::int64_t>{Stamp(At(9, 0, 0, 19)), Stamp(At(9, 0, 0, 20)),
                                                            Stamp(At(22, 0, 0, 18)), Stamp(At(22, 0, 0, 19))}));
    EXPECT_TRUE(SampleTimes(false).empty());
    EXPECT_EQ(PanelTimes().size(), 4u);
    EXPECT_EQ(FlatText(C::LAST_PANEL_ON_TICK_DATETIME), "2024-03-20 09:00:00");
    EXPECT_EQ(FlatText(C::LAST_PANEL_OFF_TICK_DATETIME), "2024-03-19 22:00:00");

    // A second run at the same clock finds the positions already moved and must add nothing;
    // otherwise the same moments would be reported twice.
    testing::RunTaskToEnd(dispatcher, LumUtility::PendingConfigCollection(false, false, false, std::nullopt));
    EXPECT_EQ(ConfigDays().size(), 2u);
    EXPECT_EQ(SampleTimes(true).size(), 4u);
}

TEST_F(DailyConfigRecordsTest, AConfigurationRefreshRewritesTodaysRecord) {
    testing::RunTaskToEnd(dispatcher, LumUtility::PendingConfigCollection(false, false, false, std::nullopt));
    Now(At(12, 0, 0));
    Configure(C::SETTING_PANEL_OFF_TIME_KEY, "20:30:00");

    // Today's record already holds 22:00 from the run above, so the refresh has to replace it with
    // 20:30; a second record for the same day would fail the size check.
    testing::RunTaskToEnd(dispatcher, LumUtility::PendingConfigCollection(true, false, false, std::nullopt));

    const auto days = DataCollectionManager::GetDataCollectionConfig();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].configDate, Stamp(At(0, 0, 0)));
    EXPECT_EQ(days[0].panelOffTime, "20:30:00");
}

TEST_F(DailyConfigRecordsTest, AnOffTickAtMidnightIsNoOffEntryOfTheDay) {
    // Saturday is off: the off timer fired at midnight instead of Friday's 22:00.
    Configure(C::SETTING_WEEK_OFF_KEY, "SAT");
    Store(C::STATUS_REPORT_MILESTONE_DATE, At(0, 0, 0));
    Store(C::LAST_PANEL_ON_TICK_DATETIME, At(9, 0, 0));
    Store(C::LAST_PANEL_OFF_TICK_DATETIME, At(22, 0, 0, 14));
    Now(At(0, 0, 0, 16));

    testing::RunTaskToEnd(dispatcher, LumUtility::PendingConfigCollection(false, false, true, At(0, 0, 0, 16)));

    const auto samples = DataCollectionManager::GetDataCollection();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].timeOfStatus, Stamp(At(22, 0, 0)));
    EXPECT_TRUE(samples[0].isDeviceDown);
    EXPECT_EQ(samples[1].timeOfStatus, Stamp(At(0, 0, 0, 16)));
    // The tick's own time, the 16th at 00:00, is stored as a sample but does not become the off
    // position, which stays on the configured 22:00 of the 15th.
    EXPECT_EQ(FlatText(C::LAST_PANEL_OFF_TICK_DATETIME), "2024-03-15 22:00:00");
}

TEST_F(DailyConfigRecordsTest, NoMomentBeforeTheOnboardingIsRecorded) {
    Store(C::ONBOARD_DATETIME, At(15, 0, 0));
    for (const char* key :
         {C::STATUS_REPORT_MILESTONE_DATE, C::LAST_PANEL_ON_TICK_DATETIME, C::LAST_PANEL_OFF_TICK_DATETIME})
        Store(key, At(0, 0, 0, 14));
    // The positions reach back to the 14th, yet its 09:00 and 22:00 and the 09:00 of the 15th all
    // precede the onboarding at 15:00, so no down sample is due.
    Now(At(15, 0, 0));

    testing::RunTaskToEnd(dispatcher, LumUtility::PendingConfigCollection(false, false, false, std::nullopt));
    EXPECT_TRUE(SampleTimes(true).empty());

    Now(At(10, 0, 0, 16));
    testing::RunTaskToEnd(dispatcher, LumUtility::PendingConfigCollection(false, false, false, std::nullopt));
    EXPECT_EQ(SampleTimes(true), (std::vector<std::int64_t>{Stamp(At(9, 0, 0, 16)), Stamp(At(22, 0, 0))}));
}

TEST_F(DailyConfigRecordsTest, AnUnreadablePositionStartsAfresh) {
    // This text does not have the stored year-month-day form, so the position counts as missing
    // and the outcome is that of a first run: today's record only.
    SettingsHelper::SaveLocalStorageValue(C::STATUS_REPORT_MILESTONE_DATE, std::string("15/03/2024"));
    Now(At(9, 0, 0));

    testing::RunTaskToEnd(dispatcher, LumUtility::PendingConfigCollection(false, true, false, At(9, 0, 0)));

    EXPECT_EQ(ConfigDays(), std::vector<std::int64_t>{Stamp(At(0, 0, 0))});
    EXPECT_EQ(FlatText(C::LAST_PANEL_ON_TICK_DATETIME), "2024-03-15 09:00:00");
}

TEST_F(DailyConfigRecordsTest, StoredRecordsLeaveOnlyWhenTheServerTookThem) {
    // A milestone on the 13th leaves the 14th and the 15th to record, hence two records.
    Store(C::STATUS_REPORT_MILESTONE_DATE, At(0, 0, 0, 13));
    reports.AnswerWith(CONFIG_PATH, 500);

    testing::RunTaskToEnd(dispatcher, LumUtility::UpdatePendingConfigData(false, false, false, std::nullopt));
    EXPECT_EQ(ConfigDays().size(), 2u);

    reports.AnswerAll();
    testing::RunTaskToEnd(dispatcher, LumUtility::UpdatePendingConfigData(false, false, false, std::nullopt));

    EXPECT_TRUE(ConfigDays().empty());
    const auto bodies = reports.JsonBodies(CONFIG_PATH);
    // The refused request was recorded too, so the retry is the second body. It carries the same
    // two records, not four.
    ASSERT_EQ(bodies.size(), 2u);
    ASSERT_EQ(bodies[1].size(), 2u);
    EXPECT_EQ(bodies[1][0].value("configDate", std::int64_t{0}), Stamp(At(0, 0, 0, 14)));
    EXPECT_EQ(bodies[1][1].value("panelOffTime", ""), "22:00:00");
}

}  // namespace
}  // namespace lumora
