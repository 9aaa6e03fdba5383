/*
 * Runs the player inside the test process with its real views and compares what it shows, stores
 * and sends with what a fake server offers and receives. Each test first prepares the server or
 * the stored files and the onboarded device, and creates the player last, since it starts from
 * what it finds there. The tests then poll for the layout on screen, files, database rows, log
 * lines or recorded requests, because the player works on its own timing. One test takes the
 * server away and starts a second player on the same stored data, another starts from a broken
 * schedule, and the last compares uploads with the rows left behind.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "fakecms/DeviceEndpoints.h"
#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/qt/QtDispatcher.h"
#include "player/App.h"
#include "player/LayoutHelper.h"
#include "player/MainPageLogic.h"
#include "player/qt/AppFrame.h"
#include "player/qt/MainPage.h"
#include "player/qt/QtAppWindow.h"
#include "player/qt/QtRendererFactory.h"
#include "player/qt/QtTransitionRunner.h"
#include "fakecms/ReportEndpoints.h"
#include "records/ContentPlayBackManager.h"
#include "records/DataCollectionManager.h"
#include "records/DatabaseLogSink.h"
#include "records/DeviceErrorManager.h"
#include "records/DeviceStatusSamples.h"
#include "records/LogManager.h"
#include "records/PanelStatusManager.h"
#include "records/ReportingHelper.h"
#include "records/SQLiteHelper.h"
#include "support/TestApplication.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"
#include "UserControls/RendererRegistration.h"
#include "RunningPlayer.h"
#include "ServedDevice.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using namespace std::chrono_literals;

// A device onboarded by the test, its cloud server the fake server with the sample customer, and the
// player's real views offscreen.
class PlayerEndToEndTest : public InProcessPlayerTest {
protected:

    // The sample customer, with the lobby layout until the boundary and the menu layout after it.
    void ServeCustomerSwitchingAt(platform::LocalTime boundary) {
        // Read once, so that the dates and the schedule below all rest on the same moment.
        const platform::LocalTime now = platform::Clock::Current().LocalNow();
        fakecms::ServeSampleCustomer(*server, std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(now)});
        fakecms::CustomerCatalog catalog = fakecms::SampleCustomer(server->BaseUrl(), std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(now)});
        const auto text = [](platform::LocalTime moment) {
            return LumExtensions::ToLumDateTimeString(std::chrono::floor<std::chrono::seconds>(moment));
        };
        LayoutScheduleResult schedule;
        schedule.deviceId = 101;
        // The same boundary text ends one layout and starts the other, so there is neither a gap
        // nor an overlap. With now at 10:00:00 and a boundary 12 seconds on, layout 11 runs from
        // 09:00:00 to 10:00:12 and layout 12 from there to 12:00:00. Fractions of a second are cut
        // off, so the served boundary can lie up to a second before the one passed in.
        schedule.layouts = std::vector<ScheduledLayout>{{71, "Sample week", 11, text(now - 1h), text(boundary), 0},
                                                        {71, "Sample week", 12, text(boundary), text(now + 2h), 0}};
        schedule.startDateTime = text(now - 1h);
        schedule.endDateTime = text(now + 2h);
        catalog.schedule = schedule;
        // Takes the catalog with the schedule already replaced; the sample schedule would not
        // switch at the boundary.
        scheduleEndpoints = std::make_unique<fakecms::ScheduleEndpoints>(*server, catalog);
        deviceEndpoints = std::make_unique<fakecms::DeviceEndpoints>(*server);
        Config config = fakecms::DeviceEndpoints::SampleConfig();
        // No days off and panel hours from midnight to the last second of the day, so that the
        // result does not depend on the day or hour at which the test runs.
        config.weekOffs = std::vector<std::optional<std::string>>{};
        config.panelOnTime = "00:00:00";
        config.panelOffTime = "23:59:59";
        deviceEndpoints->SetConfig(config);
        server->SetReply("POST", "/analytics/content-download",
                         fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
    }

    // Once every line logged so far is in.
    std::ptrdiff_t LoggedLinesWith(const std::string& text) const {
        LogHelper::WaitUntilIdle();
        return std::ranges::count_if(logs->Lines(),
                                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // The layouts of the proof-of-play rows that are closed.
    static std::set<std::int32_t> LayoutsWithClosedPlaybackRows() {
        // A set, so a layout that played many items appears once and the tests can compare whole
        // sets.
        std::set<std::int32_t> layouts;
        for (const auto& row : ContentPlayBackManager::GetContentPlayBack()) layouts.insert(row.campaignId);
        return layouts;
    }
    static std::size_t OpenPlaybackRowsOf(std::int32_t layoutId) {
        // A missing end time marks a row as open: the layout it belongs to has not been closed
        // yet.
        return SQLiteHelper::GetRecords("SELECT rowid FROM LumContentPlayBackReport WHERE "
                                        "endTimeOfCampaign IS NULL AND campaignId = ?",
                                        {std::int64_t{layoutId}})
            .size();
    }
};

TEST_F(PlayerEndToEndTest, SyncsPlaysSwitchesAtTheBoundaryAndReplaysWhatItStoredWithoutTheServer) {
    // Longer than the 10 seconds allowed below for layout 11 to appear, so a slow start does not
    // run into the switch.
    const platform::LocalTime boundary = platform::Clock::Current().LocalNow() + 12s;
    ServeCustomerSwitchingAt(boundary);
    StoreOnboardedDevice(server->BaseUrl());

    player = std::make_unique<RunningPlayer>();
    ASSERT_TRUE(WaitUntil([&] { return player->CurrentLayoutId() == 11; }, 10s));
    EXPECT_FALSE(server->RequestsTo("/device/login").empty());
    EXPECT_TRUE(fs::exists(LumUtility::LocalFolder() / "ScheduleJson" / "Schedule.txt"));
    // Awaited before the content is compared: a missing file reads as empty text, which would also
    // differ from the picture and pass.
    ASSERT_TRUE(WaitUntil([] { return fs::exists(LumUtility::LocalFolder() / "Content" / "101"); }, 10s));
    // The picture must not lie on the disk just as the server sent it.
    EXPECT_NE(fakecms::SampleMediaFile("welcome.png"),
              LumUtility::ReadTextFile("101", "Content").value_or(""));

    ASSERT_TRUE(WaitUntil([&] { return player->CurrentLayoutId() == 12; }, 20s));
    // Exactly layout 11: the switch has closed its rows, while those of layout 12, now playing,
    // must still be open.
    ASSERT_TRUE(WaitUntil([] { return LayoutsWithClosedPlaybackRows() == std::set<std::int32_t>{11}; }, 5s));
    EXPECT_TRUE(WaitUntil([] { return OpenPlaybackRowsOf(12) > 0; }, 5s));

    // The player goes before the server, so the first run never sees the server vanish; the second
    // one starts without it and has just the stored files and database.
    player.reset();
    server.reset();
    RunEventsFor(200ms);
    // The log still holds the lines of the first run, so the restart is judged by the difference
    // from this count.
    const std::ptrdiff_t timeOffsetsBeforeRestart = LoggedLinesWith("Server time offset in milliseconds");
    player = std::make_unique<RunningPlayer>();
    // While the start-up sequence still waits, before it asks the server for its time.
    std::ptrdiff_t timeOffsetsWhenPlaying = -1;
    // The count is taken in the very poll that first sees layout 12, since the start-up goes on
    // and may log more afterwards. The initial -1 can never equal a real count.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (player->CurrentLayoutId() != 12) return false;
            timeOffsetsWhenPlaying = LoggedLinesWith("Server time offset in milliseconds");
            return true;
        },
        30s));
    // Equal counts show that the stored schedule was played before any new time offset was logged.
    EXPECT_EQ(timeOffsetsWhenPlaying, timeOffsetsBeforeRestart);
}

TEST_F(PlayerEndToEndTest, ACorruptScheduleIsLoggedAndTheDefaultBackgroundStays) {
    StoreOnboardedDevice("http://127.0.0.1:9");
    Config config = fakecms::DeviceEndpoints::SampleConfig();
    config.weekOffs = std::vector<std::optional<std::string>>{};
    // The JSON breaks off inside the layouts array, so the file exists and can be read but not
    // parsed.
    ASSERT_TRUE(LumUtility::SaveStringToTextFile("{\"result\": {\"layouts\": [", "Schedule.txt", "ScheduleJson"));
    for (const char* key : {"panelOnTime", "panelOffTime", "weekOffs", "planogramSyncStartTime"})
        SettingsHelper::AddSetting(key, std::string(std::string(key) == "panelOnTime" ? "00:00:00" : ""), false);

    player = std::make_unique<RunningPlayer>();
    ASSERT_TRUE(WaitUntil([&] { return player->Page() != nullptr; }, 5s));
    // Through the whole start-up sequence, its wait and the failed sync included: the stored schedule is
    // read at the start and again after the failed sync.
    ASSERT_TRUE(WaitUntil([&] { return LoggedLinesWith("MainPage.ReadLayoutSchedule") >= 2; }, 60s));

    // Zero stands for no layout playing.
    EXPECT_EQ(player->CurrentLayoutId(), 0);
    const QImage screen = player->Screen();
    // Checked first, because a null image has no pixel to read.
    ASSERT_FALSE(screen.isNull());
    const QColor corner = screen.pixelColor(4, 4);
    // The expected colour is 29, 43, 58 in decimal. The tolerance of 12 accepts a red from 17 to
    // 41, for example, so small differences in drawing do not fail the test.
    EXPECT_NEAR(corner.red(), 0x1d, 12);
    EXPECT_NEAR(corner.green(), 0x2b, 12);
    EXPECT_NEAR(corner.blue(), 0x3a, 12);
}

TEST_F(PlayerEndToEndTest, APlayingDeviceUploadsItsReportsAndKeepsOnlyWhatItDidNotSend) {
    // Installed before the player exists, so that its log lines land in the database, from which
    // they are uploaded and read back at the end.
    LogHelper::InstallSink(std::make_shared<DatabaseLogSink>());
    const platform::LocalTime boundary = platform::Clock::Current().LocalNow() + 8s;
    ServeCustomerSwitchingAt(boundary);
    // Replaces the configuration set by ServeCustomerSwitchingAt, which is why the days off and
    // panel hours are repeated here beside the two short intervals.
    Config config = fakecms::DeviceEndpoints::SampleConfig();
    config.weekOffs = std::vector<std::optional<std::string>>{};
    config.panelOnTime = "00:00:00";
    config.panelOffTime = "23:59:59";
    config.frequencyOfDataCollectionUpdate = 1;
    config.contentPlaybackSyncInterval = 2;
    deviceEndpoints->SetConfig(config);
    StoreOnboardedDevice(server->BaseUrl());
    // The two records below are stored before any player has run, so the database has to be set up
    // here.
    SQLiteHelper::Initialize();
    PanelStatusManager::AddPanelStatus({5, "ON_HDMI_CONNECTED", std::nullopt, true, 1'700'000'000'000, "+00:00"});
    DeviceErrorManager::AddDeviceError({9, "Content download failed", 1'700'000'000'000, "", 101, std::nullopt});

    player = std::make_unique<RunningPlayer>();
    ASSERT_TRUE(WaitUntil([&] { return player->CurrentLayoutId() == 12; }, 25s));
    // A playback row of layout 11 has to be closed before the upload, as the checks below look for
    // one among the rows sent.
    ASSERT_TRUE(WaitUntil([] { return LayoutsWithClosedPlaybackRows().count(11) > 0; }, 20s));
    APIHelper::DataCollectionIntoLocal(false, false, std::nullopt, false);
    // The log-upload command's pass, beside the upload timers.
    ReportingHelper::ProcessReportings(true);
    ASSERT_TRUE(WaitUntil([&] { return !server->RequestsTo("/device-logs").empty(); }, 20s));
    ASSERT_TRUE(WaitUntil([&] { return server->RequestsTo("/panel/v2/status").size() == 1; }, 20s));
    ASSERT_TRUE(WaitUntil([&] { return !server->RequestsTo("/analytics/content-playback").empty(); }, 20s));
    ASSERT_FALSE(server->RequestsTo("/dataCollection/v2").empty());
    // Stopped before the comparison, so that no new rows are added while sent and stored ones are
    // held against each other.
    player.reset();

    const auto sentPlayback = [&] {
        // Rows are kept as dumped JSON text, so that a stored record, turned into JSON and dumped
        // the same way, can be looked up directly.
        std::set<std::string> rows;
        for (const auto& request : server->RequestsTo("/analytics/content-playback"))
            for (const auto& row : json::Json::parse(request.body)) rows.insert(row.dump());
        return rows;
    };
    const auto sentSamples = [&] {
        // A sample is recognised by its time alone.
        std::set<std::int64_t> times;
        for (const auto& request : server->RequestsTo("/dataCollection/v2"))
            for (const auto& row : json::Json::parse(request.body)) times.insert(row.at("timeOfStatus").get<std::int64_t>());
        return times;
    };
    // An upload still in flight when the player stopped purges once its answer is in.
    const auto nothingSentIsStored = [&] {
        // Collected afresh at each poll, as are the stored rows. Rows that were never sent may
        // stay; a single row both sent and stored makes the result false.
        const auto playback = sentPlayback();
        for (const auto& row : ContentPlayBackManager::GetContentPlayBack())
            if (playback.count(json::Json(row).dump()) > 0) return false;
        const auto samples = sentSamples();
        for (const auto& row : DataCollectionManager::GetDataCollection())
            if (samples.count(row.timeOfStatus) > 0) return false;
        return true;
    };
    EXPECT_TRUE(WaitUntil(nothingSentIsStored, 10s));
    // Without this the check above could pass because nothing was sent at all.
    EXPECT_TRUE(std::ranges::any_of(sentPlayback(), [](const std::string& row) {
        return json::Json::parse(row).at("campaignId") == 11;
    }));

    const auto panelBodies = server->RequestsTo("/panel/v2/status");
    ASSERT_EQ(panelBodies.size(), 1u);
    EXPECT_EQ(json::Json::parse(panelBodies[0].body).at("panels").at(0).at("panelId"), 5);
    // The one stored panel record was sent, so nothing may remain.
    EXPECT_TRUE(PanelStatusManager::GetPanelStatus().panels.empty());

    const auto errorBodies = server->RequestsTo("/device/error");
    ASSERT_FALSE(errorBodies.empty());
    EXPECT_EQ(json::Json::parse(errorBodies[0].body).at("deviceErrors").at(0).at("errorDescription"), "Content download failed");
    // The run may have added errors of its own that are still waiting; just the one stored and
    // sent by this test must be gone.
    for (const auto& error : DeviceErrorManager::GetDeviceError().deviceErrors)
        EXPECT_NE(error.errorDescription, "Content download failed");

    // The first upload is a form whose "file" part is an archive, and the log lines are a JSON
    // array in one of its entries.
    const auto logRequest = server->RequestsTo("/device-logs").at(0);
    const auto entries =
        fakecms::ReportEndpoints::ArchiveEntries(fakecms::ReportEndpoints::FormPart(logRequest, "file").content);
    std::set<std::string> sentLines;
    // Time and message together identify a line, since the same message may be logged many times.
    for (const auto& line : json::Json::parse(entries.at("LumLogFile.txt").content))
        sentLines.insert(line.at("LogTime").get<std::string>() + line.at("LogMessage").get<std::string>());
    EXPECT_FALSE(sentLines.empty());
    // Lines still on their way to the database are let in first, so the comparison covers them
    // too.
    LogHelper::WaitUntilIdle();
    for (const auto& line : LogManager::GetLog()) EXPECT_EQ(sentLines.count(line.LogTime + line.LogMessage), 0u);
}

}  // namespace
}  // namespace lumora::testing
