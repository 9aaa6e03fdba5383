/*
 * Rows are written to the record tables through static managers, read back as lists or groups, and
 * then purged, with each step compared against what the tables should still hold. The managers
 * take no database argument, so the tests reach the tables by way of the fixture they derive from,
 * and they count on starting with empty tables. Purges come in two forms: one takes the list that
 * was read earlier and removes just those rows, the other takes nothing and clears the table. The
 * on/off tests also move the fixture's clock by hand, since periods open, extend or close by the
 * time between two calls.
 */
#include <vector>

#include "records/DataCollectionManager.h"
#include "records/DatabaseFixture.h"
#include "records/DeviceErrorManager.h"
#include "records/DeviceOnOffManager.h"
#include "records/LogManager.h"
#include "records/PanelStatusManager.h"

namespace lumora {
namespace {

// Leaves panelAdditionalInfo unset, which the grouping test relies on when it expects std::nullopt
// for the first sample.
PanelIdStatus Sample(std::int32_t panelId, std::int64_t timestamp) {
    PanelIdStatus sample;
    sample.panelId = panelId;
    sample.panelStatus = "ON_HDMI_CONNECTED";
    sample.isAudioEnabled = true;
    sample.timestamp = timestamp;
    sample.timeZone = "+01:00";
    return sample;
}

// Sets neither lastSyncTime, timeZone, deviceAdditionalInfo nor isDeviceDown; the test of absent
// values checks how exactly these read back, so filling one in here would break it.
LumDataCollection DeviceSample(std::int64_t timeOfStatus) {
    LumDataCollection sample;
    sample.ipAddress = "10.0.0.5";
    sample.timeOfStatus = timeOfStatus;
    sample.isDeviceAudioEnabled = true;
    sample.currentBuildVersion = "1.0.0.0";
    return sample;
}

// Leaves contentId, panelId and url unset for the test that reads them back as zero and empty
// text.
DeviceError Error(std::int64_t timestamp) {
    DeviceError error;
    error.errorCode = 1;
    error.errorDescription = "failed";
    error.timestamp = timestamp;
    return error;
}

class StatusTablesTest : public testing::DatabaseFixture {};

// Panel 2 is stored before panel 1, so its group has to come first: groups follow the first sample
// seen, not the panel number. Three rows become two groups, panel 2 with the samples of 100 and
// 200 and panel 1 with one sample of 100.
TEST_F(StatusTablesTest, PanelSamplesAreGroupedByPanelInOrderOfFirstSample) {
    EXPECT_TRUE(PanelStatusManager::GetPanelStatus().panels.empty());

    PanelIdStatus withoutExtras = Sample(2, 100);
    // The two optional texts differ on reading: an absent timeZone comes back as "", while an
    // absent panelAdditionalInfo stays std::nullopt.
    withoutExtras.timeZone.reset();
    PanelStatusManager::AddPanelStatus(withoutExtras);
    PanelStatusManager::AddPanelStatus(Sample(1, 100));
    PanelIdStatus weekOff = Sample(2, 200);
    weekOff.panelAdditionalInfo = "WEEK_OFF";
    PanelStatusManager::AddPanelStatus(weekOff);

    const LumPanelStatus grouped = PanelStatusManager::GetPanelStatus();
    // The sizes are asserted, not just expected, because the indexed reads below would run past
    // the end of a shorter vector.
    ASSERT_EQ(grouped.panels.size(), 2u);
    EXPECT_EQ(grouped.panels[0].panelId, 2);
    ASSERT_EQ(grouped.panels[0].panelStatuses.size(), 2u);
    EXPECT_EQ(grouped.panels[0].panelStatuses[0].timeZone, "");
    EXPECT_EQ(grouped.panels[0].panelStatuses[0].panelAdditionalInfo, std::nullopt);
    EXPECT_EQ(grouped.panels[0].panelStatuses[1].panelAdditionalInfo, "WEEK_OFF");
    EXPECT_EQ(grouped.panels[0].panelStatuses[1].timestamp, 200);
    EXPECT_EQ(grouped.panels[1].panelId, 1);
    EXPECT_TRUE(grouped.panels[1].panelStatuses[0].isAudioEnabled);
}

TEST_F(StatusTablesTest, AbsentDeviceSampleValuesStayAbsent) {
    DataCollectionManager::AddDataCollection(DeviceSample(100));
    const auto samples = DataCollectionManager::GetDataCollection();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].lastSyncTime, std::nullopt);
    EXPECT_EQ(samples[0].timeZone, std::nullopt);
    EXPECT_EQ(samples[0].deviceAdditionalInfo, std::nullopt);
    EXPECT_TRUE(samples[0].isDeviceAudioEnabled);
    EXPECT_FALSE(samples[0].isDeviceDown);
}

// Unlike the optional values of a device sample, absent ids of an error lose their absence in
// storage. A reader of the list can't tell an id that was not given from a stored 0.
TEST_F(StatusTablesTest, AbsentDeviceErrorIdsReadBackAsZero) {
    DeviceErrorManager::AddDeviceError(Error(100));
    const auto errors = DeviceErrorManager::GetDeviceError().deviceErrors;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].contentId, 0);
    EXPECT_EQ(errors[0].panelId, 0);
    EXPECT_EQ(errors[0].url, "");
}

// Each purge gets the rows that were read before the upload. The late rows carry the same panel,
// timestamp and text values as sent ones, so a purge that matched by value or by "up to this
// timestamp" would take them too.
TEST_F(StatusTablesTest, PurgesAfterAnUploadKeepRowsThatArrivedMeanwhile) {
    PanelStatusManager::AddPanelStatus(Sample(1, 100));
    PanelStatusManager::AddPanelStatus(Sample(2, 100));
    DataCollectionManager::AddDataCollection(DeviceSample(100));
    DeviceErrorManager::AddDeviceError(Error(100));
    LogManager::AddLog("sent");
    // These four reads must come before the second batch of inserts, as they fix which rows count
    // as sent.
    const LumPanelStatus sentPanels = PanelStatusManager::GetPanelStatus();
    const auto sentSamples = DataCollectionManager::GetDataCollection();
    const LumDeviceError sentErrors = DeviceErrorManager::GetDeviceError();
    const auto sentLines = LogManager::GetLog();

    // Rows of the same sampling pass and the same second arrive while the upload is in flight.
    PanelStatusManager::AddPanelStatus(Sample(1, 100));
    DataCollectionManager::AddDataCollection(DeviceSample(100));
    DeviceErrorManager::AddDeviceError(Error(100));
    LogManager::AddLog("arrived during the upload");

    PanelStatusManager::DeletePanelStatus(sentPanels);
    DataCollectionManager::DeleteDataCollection(sentSamples);
    DeviceErrorManager::DeleteDeviceError(sentErrors);
    LogManager::DeleteLog(sentLines);
    // A second purge of the same upload removes nothing more.
    LogManager::DeleteLog(sentLines);

    // Panel 2 had only its sent row, so its group disappears altogether; panel 1 keeps the late
    // row. That leaves one group from the three rows stored.
    EXPECT_EQ(PanelStatusManager::GetPanelStatus().panels.size(), 1u);
    EXPECT_EQ(DataCollectionManager::GetDataCollection().size(), 1u);
    EXPECT_EQ(DeviceErrorManager::GetDeviceError().deviceErrors.size(), 1u);
    const auto lines = LogManager::GetLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].LogMessage, "arrived during the upload");

    // Without an argument the purge is not tied to an earlier read, so the late rows go as well.
    PanelStatusManager::DeletePanelStatus();
    DataCollectionManager::DeleteDataCollection();
    DeviceErrorManager::DeleteDeviceError();
    LogManager::DeleteLog();
    EXPECT_TRUE(PanelStatusManager::GetPanelStatus().panels.empty());
    EXPECT_TRUE(DataCollectionManager::GetDataCollection().empty());
    EXPECT_TRUE(DeviceErrorManager::GetDeviceError().deviceErrors.empty());
    EXPECT_TRUE(LogManager::GetLog().empty());
}

// The date is the key of a configuration: 86400000 ms is exactly one day after the Unix epoch, and
// adding it twice leaves one row. The second write replaces the whole row and does not merge, so
// the cleared panelOffTime wipes the earlier "22:00:00" and reads back as "".
TEST_F(StatusTablesTest, OneConfigurationRecordPerDay) {
    LumDataCollectionConfigOffDays day{
        .configDate = 86400000, .timeZone = std::nullopt, .panelOnTime = "09:00:00", .panelOffTime = "22:00:00"};
    DataCollectionManager::AddDataCollectionConfig(day);
    day.panelOnTime = "08:00:00";
    day.panelOffTime.reset();
    day.timeZone = "+01:00";
    DataCollectionManager::AddDataCollectionConfig(day);

    const auto days = DataCollectionManager::GetDataCollectionConfig();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].panelOnTime, "08:00:00");
    EXPECT_EQ(days[0].panelOffTime, "");
    EXPECT_EQ(days[0].timeZone, "+01:00");
    // Comparing the dumped text fixes the key names, their order and that a missing off time goes
    // out as an empty string, not as null or a left-out key.
    EXPECT_EQ(json::Json(days[0]).dump(),
              R"({"configDate":86400000,"timeZone":"+01:00","panelOnTime":"08:00:00","panelOffTime":""})");
}

class DeviceOnOffTest : public testing::DatabaseFixture {
protected:
    // Queries the table anew on each call, so a vector taken earlier does not show later writes.
    static std::vector<DeviceOnOffTime> Periods() { return DeviceOnOffManager::GetDeviceOnOff(); }
};

// With no period to extend, the call opens one whose start and last check are both the current
// clock time. An empty closeTime marks it as still open. Fifteen seconds later the same call just
// moves lastCheckTime forward.
TEST_F(DeviceOnOffTest, AHeartbeatOnAnEmptyHistoryOpensAPeriod) {
    DeviceOnOffManager::WriteOnOfTime(true);
    const auto periods = Periods();
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0].startTime, "2024-03-15 10:00:00");
    EXPECT_EQ(periods[0].lastCheckTime, "2024-03-15 10:00:00");
    EXPECT_EQ(periods[0].closeTime, "");

    clock.SetLocalNow(At(10, 0, 15));
    DeviceOnOffManager::WriteOnOfTime(true);
    EXPECT_EQ(Periods()[0].lastCheckTime, "2024-03-15 10:00:15");
}

// The limit is exclusive: a gap of exactly 30 seconds extends the period, while 10:00:30 to
// 10:01:01 is 31 seconds and ends it. The close time is then derived from the last heartbeat,
// 10:00:30 plus 10 seconds, and not from the moment of the new start.
TEST_F(DeviceOnOffTest, AStartAfterMoreThanThirtySecondsClosesThePeriodAtItsHeartbeatPlusTen) {
    DeviceOnOffManager::WriteOnOfTime(false);
    clock.SetLocalNow(At(10, 0, 30));
    DeviceOnOffManager::WriteOnOfTime(false);
    ASSERT_EQ(Periods().size(), 1u);
    EXPECT_EQ(Periods()[0].lastCheckTime, "2024-03-15 10:00:30");

    clock.SetLocalNow(At(10, 1, 1));
    DeviceOnOffManager::WriteOnOfTime(false);
    const auto periods = Periods();
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].closeTime, "2024-03-15 10:00:40");
    EXPECT_EQ(periods[1].startTime, "2024-03-15 10:01:01");
    EXPECT_EQ(periods[1].closeTime, "");

    // This purge spares the open period, so the running one survives and can still be extended.
    DeviceOnOffManager::DeleteDeviceOnOff();
    ASSERT_EQ(Periods().size(), 1u);
    EXPECT_EQ(Periods()[0].startTime, "2024-03-15 10:01:01");
}

// The earlier period already has a close time when the start comes, so nothing in it is changed,
// not even lastCheckTime, though an hour has passed. The start just adds a second, open period.
TEST_F(DeviceOnOffTest, AStartAfterAClosedPeriodKeepsItAndOpensItsOwn) {
    DeviceOnOffManager::AddNewDeviceOnOff();
    DeviceOnOffManager::UpdateDeviceOnOffCloseTime("2024-03-15 10:00:10");
    clock.SetLocalNow(At(11, 0, 0));
    DeviceOnOffManager::WriteOnOfTime(false);
    const auto periods = Periods();
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].lastCheckTime, "2024-03-15 10:00:00");
    EXPECT_EQ(periods[0].closeTime, "2024-03-15 10:00:10");
    EXPECT_EQ(periods[1].startTime, "2024-03-15 11:00:00");
    EXPECT_EQ(periods[1].closeTime, "");
}

}  // namespace
}  // namespace lumora
