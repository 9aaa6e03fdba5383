/*
 * Checks when device reports fall due, which of them a pass sends and in what order, and how
 * backlog files are sent and cleared away. A test prepares settings, rows or files, starts a pass,
 * and calls RunPoolJobs before it looks at the fake server's requests, because the sending happens
 * in pool jobs. Last upload times live in settings under one key per report kind, and they decide
 * both what is due and which old entries are still sent. The clock stands at 2024-03-15 10:00:00
 * unless a test moves it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "records/ContentPlayBackManager.h"
#include "records/DataCollectionManager.h"
#include "records/DeviceErrorManager.h"
#include "records/LogManager.h"
#include "records/OldReportBacklogs.h"
#include "records/PanelStatusManager.h"
#include "records/ReportingFixture.h"
#include "records/ReportingHelper.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;

// SentAt gives each of these keys a time, because a kind without one counts as due and would add
// requests to a test that expects none for it.
const char* const kUploadTimeKeys[] = {C::DEVICE_ERROR_REPORTING_TIME_KEY,      C::DATA_COLLECTION_REPORTING_TIME_KEY,
                                       C::DEVICE_SNAPSHOT_REPORTING_TIME_KEY,   C::ERROR_DEVICE_LOG_REPORTING_TIME_KEY,
                                       C::PANEL_STATUS_REPORTING_TIME_KEY,      C::PLAY_BACK_MEDIA_REPORTING_TIME_KEY,
                                       C::TPA_PLAY_BACK_MEDIA_REPORTING_TIME_KEY, C::PLAY_BACK_MEDIA_ERROR_REPORTING_TIME_KEY};

// Creates the folders first, since opening an output stream does not. The stream is a temporary,
// so the file is flushed and closed when the function returns.
void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

class ReportingHelperTest : public testing::ReportingFixture {
protected:
    static void SyncStartsAt(const std::string& time) {
        SettingsHelper::AddSetting(C::SETTING_PLANOGRAM_SYNC_START_TIME_KEY, time, false);
    }
    static void SentAt(const std::string& time) {
        for (const char* key : kUploadTimeKeys) SettingsHelper::SaveLocalStorageValue(key, time);
    }
    // Stores data for seven report kinds. Content playback gets no row, so a full pass makes seven
    // requests although there are eight upload time keys.
    static void StoreOneOfEach() {
        PanelStatusManager::AddPanelStatus({1, "ON_HDMI_CONNECTED", std::nullopt, true, 1000, "+00:00"});
        DeviceErrorManager::AddDeviceError({1, "error", 1000, "", std::nullopt, std::nullopt});
        DataCollectionManager::AddDataCollection({std::nullopt, "NA", false, true, 1000, false, "1.0.0.0", "+00:00", std::nullopt});
        ContentPlayBackManager::AddPlayBackTPA(4, 1000);
        // Takes no id, so it has to follow the call that starts the playback at 1000.
        ContentPlayBackManager::UpdatePlayBackEndingTPA(2000);
        ContentPlayBackManager::AddContentPlayBackError(1000, "Media player down", 2000);
        LogManager::AddLog("a line");
        // The snapshot report is fed from a file in this folder, not from a table row.
        WriteFile(LumUtility::LocalFolder() / "ScreenCapture" / "Periodic_1.png", "png");
    }
};

// A report is due when it was last sent before the most recent sync start. At 01:30 on the 15th
// with a start of 02:00, that start is 02:00 on the 14th, so 01:55 on the 14th is due and 03:10 is
// not. The limit itself is not due: at 10:00, sent at 02:00:00 waits while 01:59:59 goes. An empty
// sent time is due even when the sync start cannot be read, but a sent time in another format is
// not due.
TEST_F(ReportingHelperTest, TheDailyWindowOpensAtTheLastSyncStart) {
    const struct {
        const char* syncStart;
        int hour, minute;
        const char* sent;
        bool due;
    } cases[] = {
        {"02:00:00", 1, 30, "2024-03-14 03:10:00", false}, {"02:00:00", 1, 30, "2024-03-14 01:55:00", true},
        {"02:00:00", 10, 0, "2024-03-15 02:00:00", false}, {"02:00", 10, 0, "2024-03-15 01:59:59", true},
        {"23:30:00", 23, 0, "2024-03-14 23:29:00", true},  {"23:30:00", 23, 0, "2024-03-14 23:31:00", false},
        {"02:00:00", 10, 0, "", true},                     {"soon", 10, 0, "2024-03-15 01:00:00", false},
        {"soon", 10, 0, "", true},                         {"02:00:00", 10, 0, "15.03.2024", false},
    };
    for (const auto& c : cases) {
        // The rows share one expectation, so the trace tells which of them failed.
        SCOPED_TRACE(std::string(c.syncStart) + " / " + c.sent);
        dispatcher.VirtualClock().SetLocalNow(At(c.hour, c.minute, 0));
        SyncStartsAt(c.syncStart);
        SettingsHelper::SaveLocalStorageValue(C::DEVICE_ERROR_REPORTING_TIME_KEY, std::string(c.sent));
        EXPECT_EQ(ReportingHelper::IsReportingNow(C::DEVICE_ERROR_REPORTING_TIME_KEY), c.due);
    }
}

// The uploads are one minute old and later than the 02:00 start, so nothing here would be due
// without the force flag. Comparing whole vectors checks the order and also that no kind is sent
// twice.
TEST_F(ReportingHelperTest, AForcedPassSendsEveryKindInOrderEvenIfJustSent) {
    SyncStartsAt("02:00:00");
    SentAt("2024-03-15 09:59:00");
    StoreOneOfEach();

    ReportingHelper::ProcessReportings(true);
    RunPoolJobs();

    std::vector<std::string> paths;
    for (const auto& request : server.Requests()) paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/device/error", "/dataCollection/v2", "/device-snapshots", "/device-logs",
                                               "/panel/v2/status", "/analytics/tpa-playback",
                                               "/analytics/content-playback/error"}));
}

TEST_F(ReportingHelperTest, AnUnforcedPassSendsOnlyWhatIsDue) {
    SyncStartsAt("02:00:00");
    SentAt("2024-03-15 09:59:00");
    // Has to come after SentAt, which writes this key too. 09:00 on the 14th lies before the
    // window start at 02:00 on the 15th, while 09:59 on the 15th lies after it, so this kind alone
    // is due.
    SettingsHelper::SaveLocalStorageValue(C::PANEL_STATUS_REPORTING_TIME_KEY, std::string("2024-03-14 09:00:00"));
    StoreOneOfEach();

    ReportingHelper::ProcessReportings(false);
    RunPoolJobs();

    // Stops the test here when the count is wrong, because the next line reads the first request.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/panel/v2/status");
}

class OldReportBacklogsTest : public testing::ReportingFixture {
protected:
    static fs::path Local() { return LumUtility::LocalFolder(); }
};

// Covers the backlog folders in a single pass, with one upload made to fail. The failed one is not
// repeated and its folder goes like the others, so a backlog gets a single attempt.
TEST_F(OldReportBacklogsTest, EachBacklogIsSentOnceOnItsPathAndDeletedWhateverTheAnswer) {
    WriteFile(Local() / "PendingClosedDeviceData" / "PendingClosedDeviceData.txt",
              R"([{"configDate":1,"timeZone":"+00:00","panelOnTime":"09:00:00","panelOffTime":"22:00:00"}])");
    WriteFile(Local() / "ReportDeviceErrorData" / "ReportDeviceErrorFile.txt",
              R"({"deviceErrors":[{"errorCode":1,"errorDescription":"old","timestamp":5,"url":"","contentId":null,"panelId":null}]})");
    WriteFile(Local() / "ReportDataCollections" / "ReportDataCollectionsFile.txt", R"([{"ipAddress":"NA","timeOfStatus":5}])");
    WriteFile(Local() / "OnOfTime" / "OnOfTime.txt", "old");
    WriteFile(Local() / "ReportPanelStatusData" / "ReportPanelStatusFile.txt",
              R"({"panels":[{"panelId":2,"panelStatuses":[{"panelStatus":"ON_HDMI_CONNECTED"}]}]})");
    // The backup folder is deleted without being sent: the one request expected on the panel
    // status path belongs to the file stored just above.
    WriteFile(Local() / "ReportPanelStatusDataBackup" / "ReportPanelStatusFile.txt", "never read");
    reports.AnswerWith("/panel/status", 500);
    SettingsHelper::SaveLocalStorageValue(C::PANEL_STATUS_REPORTING_TIME_KEY, std::string("2024-03-01 08:00:00"));

    APIHelper::CleanOldReporting();
    RunPoolJobs();

    EXPECT_EQ(server.RequestsTo("/dataCollection/v2/config/all").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/device/error").size(), 1u);
    EXPECT_EQ(json::Json::parse(server.RequestsTo("/dataCollection").at(0).body).at(0).at("ipAddress"), "NA");
    EXPECT_EQ(server.RequestsTo("/panel/status").size(), 1u);
    // An accepted upload stores the current virtual time as its last upload time. The panel status
    // key further down keeps its value from 1 March because its upload was answered with 500.
    EXPECT_EQ(FlatText(C::DEVICE_ERROR_REPORTING_TIME_KEY), "2024-03-15 10:00:00");
    EXPECT_EQ(FlatText(C::DATA_COLLECTION_REPORTING_TIME_KEY), "2024-03-15 10:00:00");
    EXPECT_EQ(FlatText(C::PANEL_STATUS_REPORTING_TIME_KEY), "2024-03-01 08:00:00");
    for (const char* folder : {"PendingClosedDeviceData", "ReportDeviceErrorData", "ReportDataCollections", "OnOfTime",
                               "ReportPanelStatusData", "ReportPanelStatusDataBackup"})
        EXPECT_FALSE(fs::exists(Local() / folder)) << folder;
}

// Content 1 was played exactly at the last upload and is left out, while content 2, one
// millisecond later, is sent. Content 3 is as recent but has no end time and is dropped. Content 4
// has no play time to compare and is still sent.
TEST_F(OldReportBacklogsTest, ProofOfPlayAfterTheLastUploadIsSentWhenClosed) {
    SettingsHelper::SaveLocalStorageValue(C::PLAY_BACK_MEDIA_REPORTING_TIME_KEY, std::string("2024-03-04 10:00:00"));
    // 2024-03-04 10:00:00 UTC is 1709546400000.
    WriteFile(Local() / "ReportContentPlayBackData" / "ReportContentPlayBackFile.txt",
              R"([{"contentId":1,"contentLastPlayed":1709546400000,"endTimeOfCampaign":5},)"
              R"({"contentId":2,"contentLastPlayed":1709546400001,"endTimeOfCampaign":5},)"
              R"({"contentId":3,"contentLastPlayed":1709546400001},)"
              R"({"contentId":4,"endTimeOfCampaign":5}])");

    APIHelper::CleanOldReporting();
    RunPoolJobs();

    const auto sent = json::Json::parse(server.RequestsTo("/analytics/content-playback/v2").at(0).body);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("contentId"), 2);
    EXPECT_EQ(sent[1].at("contentId"), 4);
    EXPECT_FALSE(fs::exists(Local() / "ReportContentPlayBackData"));
}

TEST_F(OldReportBacklogsTest, TheOldLogFileGoesFromTheLogFolderAndADeviceLogLeftoverIsRemoved) {
    WriteFile(Local() / "LumLogData" / "LumLogFile.txt", "old log text");
    WriteFile(Local() / "LumLogData" / "_device-logs.txt", "a dump");

    APIHelper::CleanOldReporting();
    RunPoolJobs();

    // Throws when no such request arrived, which fails the test before the form parts are read.
    const auto request = server.RequestsTo("/device-logs").at(0);
    const auto values = json::Json::parse(fakecms::ReportEndpoints::FormPart(request, "values").content);
    EXPECT_EQ(values.at("logFileName"), "LumLogFile.txt");
    EXPECT_GT(values.at("logFileEndTime").get<std::int64_t>(), values.at("logFileStartTime").get<std::int64_t>());
    const auto entries = fakecms::ReportEndpoints::ArchiveEntries(fakecms::ReportEndpoints::FormPart(request, "file").content);
    EXPECT_EQ(entries.at("LumLogFile.txt").content, "old log text");
    EXPECT_FALSE(fs::exists(Local() / "DeviceLog"));
    EXPECT_FALSE(fs::exists(Local() / "LumLogData" / "LumLogFile.txt"));
    // Just the log file is taken out of the folder, so other files beside it stay.
    EXPECT_TRUE(fs::exists(Local() / "LumLogData" / "_device-logs.txt"));
}

// A leftover export is removed but never uploaded, even though it bears the same file name as the
// old log that is sent from the other folder.
TEST_F(OldReportBacklogsTest, WithoutBacklogsNothingIsSent) {
    WriteFile(Local() / "DeviceLog" / "LumLogFile.txt", "leftover export");

    APIHelper::CleanOldReporting();
    RunPoolJobs();

    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(fs::exists(Local() / "DeviceLog"));
}

}  // namespace
}  // namespace lumora
