/*
 * Checks how panel and device states are sampled into the local tables, and when a sample is sent
 * to the server at once. A scripted panel query stands in for the hardware: its answers pass
 * through the collection code into rows, which the tests read back. The query is installed
 * globally, so the fixture removes it after a test. Collection and push reports run as pool jobs
 * and need RunPoolJobs before anything is read, while the task-returning calls are driven by
 * RunTaskToEnd.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/PanelStatusQuery.h"
#include "foundation/SettingsHelper.h"
#include "records/DataCollectionManager.h"
#include "records/DeviceOnOffManager.h"
#include "records/DeviceStatusSamples.h"
#include "records/PanelStatusManager.h"
#include "records/PanelStatusSampling.h"
#include "records/ReportingFixture.h"
#include "support/RunTaskToEnd.h"
#include "records/SQLiteHelper.h"

namespace lumora {
namespace {

using C = LumConstants;

// Panels that answer what the test says.
class ScriptedPanels final : public PanelStatusQuery {
public:
    explicit ScriptedPanels(std::vector<std::string> answers) : answers_(std::move(answers)) {}
    platform::Task<std::vector<std::string>> CollectPanelStatus() override {
        // The query may run on another thread than the test that reads the counter. Nothing is
        // awaited while the lock is held, so it is released on the thread that took it. The
        // answers are copied out, so the same script serves repeated queries.
        const std::lock_guard lock(mutex_);
        ++queries_;
        co_return answers_;
    }
    int Queries() const {
        const std::lock_guard lock(mutex_);
        return queries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> answers_;
    int queries_ = 0;
};

class PanelStatusSamplingTest : public testing::ReportingFixture {
protected:
    // The installed query outlives the test object unless it is removed here; the next test would
    // otherwise get these answers instead of the no-query behaviour.
    ~PanelStatusSamplingTest() override { PanelStatusQuery::Install(nullptr); }

    // The caller and the installed query share ownership, so a test can still read the query count
    // after the pass.
    std::shared_ptr<ScriptedPanels> Answer(std::vector<std::string> answers) {
        auto panels = std::make_shared<ScriptedPanels>(std::move(answers));
        PanelStatusQuery::Install(panels);
        return panels;
    }
    static std::vector<PanelStatus> Samples() {
        std::vector<PanelStatus> samples;
        for (const auto& panel : PanelStatusManager::GetPanelStatus().panels)
            for (PanelStatus status : panel.panelStatuses) samples.push_back(std::move(status));
        return samples;
    }
    // Dereferences the id unchecked, so the panels read back must have one.
    static std::vector<std::int32_t> PanelIds() {
        std::vector<std::int32_t> ids;
        for (const auto& panel : PanelStatusManager::GetPanelStatus().panels) ids.push_back(*panel.panelId);
        return ids;
    }
    static void WatchCommand(int action, std::int64_t pushTime) {
        SettingsHelper::SaveLocalStorageValue(C::APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS, true);
        SettingsHelper::SaveLocalStorageValue(C::APP_CLIENT_PUSH_FOR_PANEL_ACTION, std::int32_t{action});
        // The push time is stored as a double. Millisecond times around 1.7e12 are far below 2^53,
        // so the conversion loses nothing.
        SettingsHelper::SaveLocalStorageValue(C::APP_CLIENT_PUSH_FOR_PANEL_TIME, static_cast<double>(pushTime));
    }
    static PanelIdStatus Row(const std::string& state, bool audio, std::int64_t time) {
        return {1, state, std::nullopt, audio, time, std::nullopt};
    }
};

TEST_F(PanelStatusSamplingTest, StateTextsFollowPowerAndOutput) {
    const struct {
        const char* power;
        bool output;
        const char* text;
    } cases[] = {{"0", true, "OFF_HDMI_CONNECTED"},           {"0", false, "OFF_HDMI_DISCONNECTED"},
                 {"1", true, "ON_HDMI_CONNECTED"},            {"1", false, "ON_HDMI_DISCONNECTED"},
                 {"2", true, "DISCONNECTED_HDMI_CONNECTED"},  {"2", false, "DISCONNECTED_HDMI_DISCONNECTED"},
                 {"7", true, "DISCONNECTED_HDMI_DISCONNECTED"}, {"", true, "DISCONNECTED_HDMI_DISCONNECTED"}};
    // Power codes 0, 1 and 2 combine freely with the output state. An unknown or empty code gives
    // the fully disconnected text even when the output is connected, as the last two cases show.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.power) + (c.output ? " connected" : " disconnected"));
        EXPECT_EQ(ReportingHelper::GetPanelStatusString(c.power, c.output), c.text);
    }
}

TEST_F(PanelStatusSamplingTest, APassStoresOneRowPerAnswerAndSkipsAnswersWithoutFields) {
    // An answer holds power, mute and panel id separated by '#': "1#0#7" is panel 7, on and with
    // audio, and "0#1#9" is panel 9, off and muted. The error text has no such fields, so it
    // produces no row.
    Answer({"1#0#7", "In PanelHelper.PanelAction - Exception For panelID: 8, Panel IP cannot be empty.", "0#1#9"});

    ReportingHelper::PanelStatusCollection();
    RunPoolJobs();

    EXPECT_EQ(PanelIds(), (std::vector<std::int32_t>{7, 9}));
    const auto samples = Samples();
    ASSERT_EQ(samples.size(), 2u);
    // Without display connectors the output counts as connected.
    EXPECT_EQ(samples[0].panelStatus, "ON_HDMI_CONNECTED");
    EXPECT_TRUE(samples[0].isAudioEnabled);
    EXPECT_EQ(samples[1].panelStatus, "OFF_HDMI_CONNECTED");
    EXPECT_FALSE(samples[1].isAudioEnabled);
    EXPECT_EQ(samples[0].timestamp, samples[1].timestamp);
    EXPECT_FALSE(samples[0].panelAdditionalInfo);
    EXPECT_TRUE(server.RequestsTo("/panel/v2/status").empty()) << "no window is open";
}

TEST_F(PanelStatusSamplingTest, WithoutAPanelQueryEveryPanelCountsAsNotAnswering) {
    StorePanels({3, 4});

    // No query is installed here, so the stored panel list alone decides which rows are written:
    // one per panel, as disconnected.
    ReportingHelper::PanelStatusCollection();
    RunPoolJobs();

    const auto samples = Samples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].panelStatus, "DISCONNECTED_HDMI_CONNECTED");
    EXPECT_EQ(PanelIds(), (std::vector<std::int32_t>{3, 4}));
}

TEST_F(PanelStatusSamplingTest, AWatchedPowerOnIsSentOnceThePanelsShowItOrFrom75SecondsOn) {
    const std::int64_t push = 1'710'496'800'000;
    WatchCommand(1, push);
    // The panel still shows off 30 seconds after the push, so the report is held back. Past 75
    // seconds it goes out whatever the state, and a panel that shows on is reported straight away,
    // here after 10 seconds. A missing row cannot confirm anything.
    EXPECT_FALSE(ReportingHelper::ShouldReportsSendToServer(Row("OFF_HDMI_CONNECTED", false, push + 30'000)));
    EXPECT_TRUE(ReportingHelper::ShouldReportsSendToServer(Row("OFF_HDMI_CONNECTED", false, push + 75'001)));
    EXPECT_TRUE(ReportingHelper::ShouldReportsSendToServer(Row("ON_HDMI_DISCONNECTED", false, push + 10'000)));
    EXPECT_FALSE(ReportingHelper::ShouldReportsSendToServer(std::nullopt));

    // All rows carry the push time itself, so the 75-second rule cannot decide any case. Action 2
    // waits for an off state, 8 for audio off and 9 for audio on; 4 is sent without waiting, while
    // 0 and 12 are not sent.
    const struct {
        int action;
        PanelIdStatus row;
        bool send;
    } cases[] = {{2, Row("OFF_HDMI_DISCONNECTED", false, push), true}, {2, Row("ON_HDMI_CONNECTED", false, push), false},
                 {8, Row("ON_HDMI_CONNECTED", false, push), true},     {8, Row("ON_HDMI_CONNECTED", true, push), false},
                 {9, Row("ON_HDMI_CONNECTED", true, push), true},      {9, Row("ON_HDMI_CONNECTED", false, push), false},
                 {4, Row("ON_HDMI_CONNECTED", false, push), true},     {0, Row("ON_HDMI_CONNECTED", false, push), false},
                 {12, Row("ON_HDMI_CONNECTED", false, push), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        WatchCommand(c.action, push);
        EXPECT_EQ(ReportingHelper::ShouldReportsSendToServer(c.row), c.send);
    }
    // With a push time of 0 even a missing row is sent, unlike above, where the push time was set.
    WatchCommand(1, 0);
    EXPECT_TRUE(ReportingHelper::ShouldReportsSendToServer(std::nullopt));
    // The sending switch overrides everything else: with it off, a row that shows the wanted state
    // stays local.
    SettingsHelper::SaveLocalStorageValue(C::APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS, false);
    EXPECT_FALSE(ReportingHelper::ShouldReportsSendToServer(Row("ON_HDMI_CONNECTED", false, push)));
}

TEST_F(PanelStatusSamplingTest, AWatchedPassUploadsEveryStoredSampleAtOnce) {
    // This older row belongs to panel 1, the new answer to panel 7. Both have to leave in the same
    // single request, which the empty table afterwards confirms.
    PanelStatusManager::AddPanelStatus(Row("OFF_HDMI_CONNECTED", false, 1000));
    WatchCommand(1, 0);
    Answer({"1#0#7"});

    ReportingHelper::PanelStatusCollection();
    RunPoolJobs();

    ASSERT_EQ(server.RequestsTo("/panel/v2/status").size(), 1u);
    EXPECT_TRUE(Samples().empty());
}

TEST_F(PanelStatusSamplingTest, TheReportAfterACommandStatesWhatItAskedFor) {
    StorePanels({3, 5});

    ReportingHelper::ReportPanelStatusForSuccessfulPush(20, 3);
    RunPoolJobs();
    ReportingHelper::ReportPanelStatusForSuccessfulPush(14, std::nullopt);
    RunPoolJobs();
    // Action 1 produces no report of its own here, so only the two earlier calls leave a body.
    ReportingHelper::ReportPanelStatusForSuccessfulPush(1, std::nullopt);
    RunPoolJobs();

    const auto bodies = reports.JsonBodies("/panel/v2/status");
    ASSERT_EQ(bodies.size(), 2u);
    const std::int64_t now = 1'710'496'800'000;
    // Comparing the dumped text also pins the key order and the nulls that are written out instead
    // of being left away.
    EXPECT_EQ(bodies[0].dump(), R"({"panels":[{"panelId":3,"panelStatuses":[{"panelStatus":"ON_HDMI_CONNECTED",)"
                                R"("panelAdditionalInfo":null,"isAudioEnabled":true,"timestamp":)" +
                                    std::to_string(now) + R"(,"timeZone":null}]}]})");
    ASSERT_EQ(bodies[1].at("panels").size(), 2u);
    for (const auto& panel : bodies[1].at("panels")) {
        EXPECT_EQ(panel.at("panelStatuses").at(0).at("panelStatus"), "OFF_HDMI_CONNECTED");
        EXPECT_EQ(panel.at("panelStatuses").at(0).at("isAudioEnabled"), false);
    }
}

TEST_F(PanelStatusSamplingTest, AWeeklyOffMomentIsWrittenWithoutAskingThePanels) {
    StorePanels({3, 4});
    const auto panels = Answer({"1#0#3", "1#0#4"});
    SettingsHelper::AddSetting(C::SETTING_WEEK_OFF_KEY, std::string("FRI"), false);

    // The moment falls on the configured off day, a Friday, so the state is known without a query.
    // The rows carry the moment passed in, 09:00 (1710493200000), not the clock's 10:00
    // (1710496800000).
    testing::RunTaskToEnd(dispatcher, LumUtility::PanelStatusCollectionIntoLocal(At(9, 0, 0), true, false, false));

    EXPECT_EQ(panels->Queries(), 0);
    const auto samples = Samples();
    ASSERT_EQ(samples.size(), 2u);
    for (const auto& sample : samples) {
        EXPECT_EQ(sample.panelStatus, "OFF_HDMI_CONNECTED");
        EXPECT_EQ(sample.panelAdditionalInfo, "WEEK_OFF");
        EXPECT_EQ(sample.timestamp, 1'710'493'200'000);
    }
}

TEST_F(PanelStatusSamplingTest, MomentsAreLiveOnlyForTicksTurnOnsAndOnboarding) {
    StorePanels({3, 4});
    const auto panels = Answer({"1#0#3"});

    // Only the onboarding moment asks the panels. Panel 4 gives no answer there and counts as
    // disconnected; the plain moment at 09:05 cannot be sampled afterwards, so both panels get a
    // row without data.
    testing::RunTaskToEnd(dispatcher, LumUtility::PanelStatusCollectionIntoLocal(At(9, 0, 0), false, false, true));
    testing::RunTaskToEnd(dispatcher, LumUtility::PanelStatusCollectionIntoLocal(At(9, 5, 0), false, false, false));

    EXPECT_EQ(panels->Queries(), 1);
    const auto samples = PanelStatusManager::GetPanelStatus();
    ASSERT_EQ(samples.panels.size(), 2u);
    const auto& three = samples.panels[0].panelStatuses;
    const auto& four = samples.panels[1].panelStatuses;
    EXPECT_EQ(three[0].panelStatus, "ON_HDMI_CONNECTED");
    EXPECT_EQ(three[0].panelAdditionalInfo, "AFTER_ONBOARDING");
    EXPECT_EQ(four[0].panelStatus, "DISCONNECTED_HDMI_CONNECTED");
    EXPECT_EQ(three[1].panelStatus, "DATA_NOT_AVAILABLE");
    EXPECT_FALSE(three[1].panelAdditionalInfo);
}

TEST_F(PanelStatusSamplingTest, ADeviceWithoutPanelsGetsNoRowAndNoQuery) {
    const auto panels = Answer({"1#0#3"});
    // The same flags would write rows if panels were stored; with none, the query is skipped as
    // well.
    testing::RunTaskToEnd(dispatcher, LumUtility::PanelStatusCollectionIntoLocal(At(9, 0, 0), true, false, false));
    EXPECT_EQ(panels->Queries(), 0);
    EXPECT_TRUE(Samples().empty());
}

TEST_F(PanelStatusSamplingTest, DeviceSamplesNoteOffDaysAndOnboarding) {
    SettingsHelper::AddSetting(C::SETTING_WEEK_OFF_KEY, std::string("FRI"), false);
    SettingsHelper::SaveLocalStorageValue(C::DOWNLOAD_LAST_SYNC_DATETIME, std::string("2024-03-15 09:30:00"));
    SettingsHelper::SaveLocalStorageValue(C::IS_MUTED, true);

    // Without a text the sample takes the clock's 10:00 on Friday, the off day, and is marked
    // down. The second falls on Thursday and is up. The third text cannot be read as a date and
    // time, so it writes nothing and two samples remain.
    APIHelper::DataCollectionIntoLocal(false, false, std::nullopt, false);
    APIHelper::DataCollectionIntoLocal(false, false, std::string("2024-03-14 08:00:00"), true);
    APIHelper::DataCollectionIntoLocal(false, false, std::string("14.03.2024"), false);

    const auto samples = DataCollectionManager::GetDataCollection();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_TRUE(samples[0].isDeviceDown);
    EXPECT_EQ(samples[0].deviceAdditionalInfo, "WEEK_OFF");
    EXPECT_EQ(samples[0].lastSyncTime, 1'710'495'000'000);
    EXPECT_FALSE(samples[0].isDeviceAudioEnabled);
    EXPECT_EQ(samples[0].timeOfStatus, 1'710'496'800'000);
    EXPECT_FALSE(samples[1].isDeviceDown);
    EXPECT_EQ(samples[1].deviceAdditionalInfo, "AFTER_ONBOARDING");
}

TEST_F(PanelStatusSamplingTest, TheOnOffReplayWritesDownThenUpAndRemovesClosedPeriods) {
    StorePanels({3});
    SQLiteHelper::ExecuteCommand("INSERT INTO DeviceOnOffTime (startTime, lastCheckTime, closeTime) VALUES (?, ?, ?)",
                                 {std::string("2024-03-14 08:00:00"), std::string("2024-03-14 19:59:50"),
                                  std::string("2024-03-14 20:00:00")});
    SQLiteHelper::ExecuteCommand("INSERT INTO DeviceOnOffTime (startTime, lastCheckTime) VALUES (?, ?)",
                                 {std::string("2024-03-15 10:00:00"), std::string("2024-03-15 10:00:00")});

    // The closed period gives a down sample at its closeTime, 20:00 (1710446400000), and then an
    // up sample at its startTime, 08:00 (1710403200000). The lastCheckTime of 19:59:50 is not used
    // for it. The open period has no closeTime and gives only an up sample at 10:00.
    testing::RunTaskToEnd(dispatcher, APIHelper::UpdateDeviceOnOffStatus());

    const auto samples = DataCollectionManager::GetDataCollection();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_TRUE(samples[0].isDeviceDown);
    EXPECT_EQ(samples[0].timeOfStatus, 1'710'446'400'000);
    EXPECT_FALSE(samples[1].isDeviceDown);
    EXPECT_EQ(samples[1].timeOfStatus, 1'710'403'200'000);
    EXPECT_EQ(samples[2].timeOfStatus, 1'710'496'800'000);
    const auto panel = Samples();
    ASSERT_EQ(panel.size(), 2u);
    EXPECT_EQ(panel[0].panelStatus, "DATA_NOT_AVAILABLE");
    EXPECT_EQ(panel[0].timestamp, 1'710'446'400'000);
    EXPECT_EQ(panel[1].panelStatus, "DISCONNECTED_HDMI_CONNECTED");
    const auto left = DeviceOnOffManager::GetDeviceOnOff();
    // The open period has to stay in the table, since its end is not known yet.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].startTime, "2024-03-15 10:00:00");
}

}  // namespace
}  // namespace lumora
