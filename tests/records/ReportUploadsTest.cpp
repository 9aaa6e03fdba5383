/*
 * Checks the uploads of stored reports: what is posted, when the time of the last upload is
 * written, and which rows or files are removed afterwards. Six table-backed kinds run through the
 * same tests by way of a list of callbacks, while the log, the screenshots and the configuration
 * records have tests of their own. A row or file travels from the local store into a request to
 * the fake server, and only a 200 answer lets the upload remove it. Some handlers add new data
 * during the request to show that the removal covers just what was sent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "records/ContentPlayBackManager.h"
#include "records/DataCollectionManager.h"
#include "records/DeviceErrorManager.h"
#include "records/LogManager.h"
#include "records/PanelStatusManager.h"
#include "records/ReportUploads.h"
#include "records/ReportingFixture.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using fakecms::Reply;

// One table-backed report kind: how a pending row is added, how many are pending, its upload.
struct TableKind {
    const char* name;
    const char* path;
    // Setting that holds the local time of the last successful upload; a failed upload must leave
    // it alone.
    const char* key;
    // The argument varies ids and times, so that rows added with different numbers stay distinct.
    std::function<void(int)> add;
    std::function<std::size_t()> pending;
    std::function<bool()> upload;
    // The kinds disagree on an empty table: the three playback kinds report success, while the
    // other three report false because nothing was sent.
    bool resultWhenEmpty;
};

// The callbacks capture nothing and go to the tables on each call, so a count taken after an
// upload is current. Panel status wraps its upload in a lambda because UploadPanelStatus is
// overloaded, and its bare address would be ambiguous.
std::vector<TableKind> TableKinds() {
    return {
        {"panel status", "/panel/v2/status", C::PANEL_STATUS_REPORTING_TIME_KEY,
         [](int n) { PanelStatusManager::AddPanelStatus({n, "ON_HDMI_CONNECTED", std::nullopt, true, 1000 + n, "+00:00"}); },
         [] {
             // Samples come back grouped by panel, so the rows have to be summed; counting panels
             // would miss several samples of one panel.
             std::size_t count = 0;
             for (const auto& panel : PanelStatusManager::GetPanelStatus().panels) count += panel.panelStatuses.size();
             return count;
         },
         [] { return APIHelper::UploadPanelStatus(); }, false},
        {"device errors", "/device/error", C::DEVICE_ERROR_REPORTING_TIME_KEY,
         [](int n) { DeviceErrorManager::AddDeviceError({1, "error " + std::to_string(n), 1000 + n, "", std::nullopt, std::nullopt}); },
         [] { return DeviceErrorManager::GetDeviceError().deviceErrors.size(); }, &APIHelper::UploadDeviceError, false},
        {"device data", "/dataCollection/v2", C::DATA_COLLECTION_REPORTING_TIME_KEY,
         [](int n) {
             DataCollectionManager::AddDataCollection(
                 {std::nullopt, "10.0.0.5", false, true, 1000 + n, false, "1.2.3.4", "+00:00", std::nullopt});
         },
         [] { return DataCollectionManager::GetDataCollection().size(); }, &APIHelper::UploadDataCollection, false},
        {"proof of play", "/analytics/content-playback", C::PLAY_BACK_MEDIA_REPORTING_TIME_KEY,
         [](int n) {
             LumContentPlayBackReport row;
             row.startTimeOfCampaign = 1000;
             row.planogramId = 5;
             row.campaignId = 11;
             row.regionId = 3;
             row.contentId = n;
             row.playbackStatus = "YES";
             row.contentLastPlayed = 2000 + n;
             row.CurrentlyPlaying = true;
             row.ExpectedEndTimeOfCampaign = "2024-03-15 12:00:00";
             // Adding and ending belong together: add(1) stores the row as currently playing and
             // then ends it at 3001, so the upload finds a finished playback.
             ContentPlayBackManager::AddContentPlayBack(row);
             ContentPlayBackManager::UpdateContentPlayBackEnding(3000 + n);
         },
         [] { return ContentPlayBackManager::GetContentPlayBack().size(); }, &APIHelper::UploadPlayBackMedia, true},
        {"third-party-app playback", "/analytics/tpa-playback", C::TPA_PLAY_BACK_MEDIA_REPORTING_TIME_KEY,
         [](int n) {
             // Opened and ended in one go as well: add(1) runs from 1001 to 2001.
             ContentPlayBackManager::AddPlayBackTPA(n, 1000 + n);
             ContentPlayBackManager::UpdatePlayBackEndingTPA(2000 + n);
         },
         [] { return ContentPlayBackManager::GetPlayBackTPA().size(); }, &APIHelper::UploadTPAPlayBackMedia, true},
        {"playback errors", "/analytics/content-playback/error", C::PLAY_BACK_MEDIA_ERROR_REPORTING_TIME_KEY,
         [](int n) { ContentPlayBackManager::AddContentPlayBackError(1000 + n, "Media player down", 2000 + n); },
         [] { return ContentPlayBackManager::GetContentPlayBackError().size(); }, &APIHelper::UploadContentPlayBackError,
         true},
    };
}

class ReportUploadsTest : public testing::ReportingFixture {
protected:
    std::size_t Pending(const TableKind& kind) {
        // Device errors can reach the table through the asynchronous log, so the count is taken
        // only once the log is idle.
        LogHelper::WaitUntilIdle();
        return kind.pending();
    }
};

TEST_F(ReportUploadsTest, EachKindPostsItsRowsWritesItsKeyAndPurgesWhatItSent) {
    for (const TableKind& kind : TableKinds()) {
        SCOPED_TRACE(kind.name);
        kind.add(1);
        kind.add(2);
        ASSERT_EQ(Pending(kind), 2u);

        EXPECT_TRUE(kind.upload());

        // The kinds share one server within this test. Their paths differ, so the count of one
        // stays unaffected by the kinds uploaded before it.
        ASSERT_EQ(server.RequestsTo(kind.path).size(), 1u);
        EXPECT_EQ(server.RequestsTo(kind.path).at(0).Header("Authorization"), "Bearer device-token");
        EXPECT_EQ(FlatText(kind.key), "2024-03-15 10:00:00");
        EXPECT_EQ(Pending(kind), 0u);
    }
}

TEST_F(ReportUploadsTest, AnyAnswerBut200LeavesRowsAndKeyAsTheyWere) {
    // 201 and 204 are successes in HTTP terms but still do not release the rows. The 0 is this
    // test's own mark for a server that gives no answer.
    for (const int status : {201, 204, 500, 0}) {
        for (const TableKind& kind : TableKinds()) {
            SCOPED_TRACE(std::string(kind.name) + ", answer " + std::to_string(status));
            // Requests and scripted answers carry over between the rounds, so both are reset to
            // make the count of one below hold for this round alone.
            server.ClearRequests();
            reports.AnswerAll();
            if (status == 0) {
                reports.Silence(kind.path);
            } else {
                reports.AnswerWith(kind.path, status);
            }
            // An old time is stored first, because an unchanged value then proves that the failed
            // upload did not write the key.
            SettingsHelper::SaveLocalStorageValue(kind.key, std::string("2024-03-01 08:00:00"));
            kind.add(7);
            // Counted after the add, since rows of earlier failed rounds are still there and the
            // table keeps growing.
            const std::size_t before = Pending(kind);

            EXPECT_FALSE(kind.upload());

            EXPECT_EQ(server.RequestsTo(kind.path).size(), 1u);
            EXPECT_EQ(FlatText(kind.key), "2024-03-01 08:00:00");
            // A 500 also records a device error of its own.
            EXPECT_GE(Pending(kind), before);
        }
    }
}

TEST_F(ReportUploadsTest, ARowWrittenWhileTheUploadIsInFlightSurvivesThePurge) {
    for (const TableKind& kind : TableKinds()) {
        SCOPED_TRACE(kind.name);
        kind.add(1);
        // The handler runs after the upload has read its rows and before it purges, which is the
        // gap under test. The counter sits behind a shared pointer because the lambda is not
        // mutable, and so the number keeps rising from call to call: 101, then 102.
        server.Handle("POST", kind.path, [&kind, written = std::make_shared<int>(100)](const fakecms::RecordedRequest&) {
            kind.add(++*written);
            return Reply::Json(Reply::Envelope(nullptr));
        });

        EXPECT_TRUE(kind.upload());

        EXPECT_EQ(Pending(kind), 1u);
        // This sends row 101 while the handler adds 102, so one row is left again. A purge of the
        // whole table would leave none, and no purge at all would leave two.
        kind.upload();
        EXPECT_EQ(Pending(kind), 1u) << "each upload sends and purges only what it read";
    }
}

TEST_F(ReportUploadsTest, NothingPendingSendsNothing) {
    for (const TableKind& kind : TableKinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(kind.upload(), kind.resultWhenEmpty);
        EXPECT_EQ(FlatText(kind.key), "");
    }
    EXPECT_FALSE(APIHelper::UploadDeviceLog());
    EXPECT_FALSE(APIHelper::UploadDeviceSnapshots());
    // A missing folder and an empty one are separate cases; neither may lead to a request.
    fs::create_directories(LumUtility::LocalFolder() / "ScreenCapture");
    EXPECT_FALSE(APIHelper::UploadDeviceSnapshots());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ReportUploadsTest, BodiesCarryTheirKeysInOrderWithNulls) {
    PanelStatusManager::AddPanelStatus({4, "OFF_HDMI_CONNECTED", std::string("WEEK_OFF"), false, 1710496800000, "+00:00"});
    DataCollectionManager::AddDataCollection(
        {std::nullopt, "10.0.0.5", false, true, 1710496800000, true, "1.0.0.0", "+00:00", std::string("WEEK_OFF")});

    ASSERT_TRUE(APIHelper::UploadPanelStatus());
    ASSERT_TRUE(APIHelper::UploadDataCollection());

    // The body is compared as text, so a changed key order or a null that is left out fails the
    // test, even where the JSON would mean the same.
    EXPECT_EQ(server.RequestsTo("/panel/v2/status").at(0).body,
              R"({"panels":[{"panelId":4,"panelStatuses":[{"panelStatus":"OFF_HDMI_CONNECTED","panelAdditionalInfo":"WEEK_OFF",)"
              R"("isAudioEnabled":false,"timestamp":1710496800000,"timeZone":"+00:00"}]}]})");
    EXPECT_EQ(server.RequestsTo("/dataCollection/v2").at(0).body,
              R"([{"lastSyncTime":null,"ipAddress":"10.0.0.5","deviceEncounteredError":false,"isDeviceAudioEnabled":true,)"
              R"("timeOfStatus":1710496800000,"isDeviceDown":true,"currentBuildVersion":"1.0.0.0","timeZone":"+00:00",)"
              R"("deviceAdditionalInfo":"WEEK_OFF"}])");
    EXPECT_FALSE(server.RequestsTo("/panel/v2/status").at(0).QueryValue("time").empty());
}

TEST_F(ReportUploadsTest, APushedPanelBodyIsPostedAndTimedWithoutTouchingStoredSamples) {
    PanelStatusManager::AddPanelStatus({4, "ON_HDMI_CONNECTED", std::nullopt, true, 1000, "+00:00"});
    // This overload posts the object it is given. It writes the reporting time like the stored
    // variant but purges nothing, so the sample of panel 4 remains; an empty object is refused
    // before any request is made.
    LumPanelStatus pushed{{PanelDetails{3, {PanelStatus{"OFF_HDMI_CONNECTED", std::nullopt, false, 2000, std::nullopt}}}}};

    EXPECT_TRUE(APIHelper::UploadPanelStatus(pushed));
    EXPECT_FALSE(APIHelper::UploadPanelStatus(LumPanelStatus{}));

    EXPECT_EQ(server.RequestsTo("/panel/v2/status").size(), 1u);
    EXPECT_EQ(FlatText(C::PANEL_STATUS_REPORTING_TIME_KEY), "2024-03-15 10:00:00");
    EXPECT_EQ(PanelStatusManager::GetPanelStatus().panels.size(), 1u);
}

TEST_F(ReportUploadsTest, TheLogGoesZippedWithItsEarliestAndLatestTimeAndOnlyItsRowsArePurged) {
    const auto addAt = [this](int h, int m, int s, const std::string& text) {
        dispatcher.VirtualClock().SetLocalNow(At(h, m, s));
        LogManager::AddLog(text);
    };
    // The rows go in out of time order, so the first and last rows are not the earliest and
    // latest. The expected range runs from 09:59:58 (1710496798000) to 10:00:05 (1710496805000).
    addAt(10, 0, 5, "third");
    addAt(9, 59, 58, "first");
    addAt(10, 0, 1, "second");
    server.Handle("POST", "/device-logs", [](const fakecms::RecordedRequest&) {
        // Written after the export, so this line is neither in the archive nor among the rows
        // deleted afterwards.
        LogManager::AddLog("written meanwhile");
        return Reply::Json(Reply::Envelope(nullptr));
    });

    ASSERT_TRUE(APIHelper::UploadDeviceLog());

    const auto request = server.RequestsTo("/device-logs").at(0);
    const json::Json values = json::Json::parse(fakecms::ReportEndpoints::FormPart(request, "values").content);
    EXPECT_EQ(values.dump(), R"({"deviceId":101,"logFileName":"LumLogFile.txt","logFileStartTime":1710496798000,)"
                             R"("logFileEndTime":1710496805000})");
    const auto& file = fakecms::ReportEndpoints::FormPart(request, "file");
    EXPECT_EQ(file.filename, "DeviceLog.zip");
    const auto entries = fakecms::ReportEndpoints::ArchiveEntries(file.content);
    ASSERT_EQ(entries.size(), 1u);
    // The entry is stored in the archive without compression.
    EXPECT_TRUE(entries.at("LumLogFile.txt").stored);
    EXPECT_EQ(json::Json::parse(entries.at("LumLogFile.txt").content).size(), 3u);
    const auto left = LogManager::GetLog();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].LogMessage, "written meanwhile");
    EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / "DeviceLog"));
    // The clock still stands where the last addAt left it, at 10:00:01, and that is the time
    // written.
    EXPECT_EQ(FlatText(C::ERROR_DEVICE_LOG_REPORTING_TIME_KEY), "2024-03-15 10:00:01");
}

TEST_F(ReportUploadsTest, AFailedLogUploadKeepsEveryRow) {
    LogManager::AddLog("kept");
    // The log follows the same rule as the tables: a 204 does not count as received, so the row
    // stays and no time is written.
    reports.AnswerWith("/device-logs", 204);

    EXPECT_FALSE(APIHelper::UploadDeviceLog());

    EXPECT_EQ(LogManager::GetLog().size(), 1u);
    EXPECT_EQ(FlatText(C::ERROR_DEVICE_LOG_REPORTING_TIME_KEY), "");
}

void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the content is complete on disk
    // before the caller goes on. Binary mode keeps the bytes unchanged on each platform.
    std::ofstream(path, std::ios::binary) << content;
}

TEST_F(ReportUploadsTest, ScreenshotsAreTypedByTheirNamesAndOnlyTheFilesSentAreDeleted) {
    const fs::path folder = LumUtility::LocalFolder() / "ScreenCapture";
    // The prefix decides the type and its case matters: "Start_" gives START and "End_" gives END,
    // while "start_lower.png" and the periodic name get null.
    for (const char* name : {"Start_11_1.png", "End_11_2.png", "start_lower.png", "Periodic_3.png"})
        WriteFile(folder / name, name);
    server.Handle("POST", "/device-snapshots", [&folder](const fakecms::RecordedRequest&) {
        // This file appears while the request is being answered, so deleting the whole folder
        // afterwards would lose a screenshot that was not sent.
        WriteFile(folder / "Periodic_4.png", "taken meanwhile");
        return Reply::Json(Reply::Envelope(nullptr));
    });

    ASSERT_TRUE(APIHelper::UploadDeviceSnapshots());

    const auto request = server.RequestsTo("/device-snapshots").at(0);
    const json::Json values = json::Json::parse(fakecms::ReportEndpoints::FormPart(request, "values").content);
    EXPECT_EQ(values.at("deviceId"), 101);
    // Keyed by file name, because the order in which a directory is listed is not fixed.
    std::map<std::string, json::Json> types;
    for (const auto& snapshot : values.at("snapshots")) {
        types[snapshot.at("snapshotFileName").get<std::string>()] = snapshot.at("snapshotType");
        EXPECT_TRUE(snapshot.at("snapshotTime").is_number_integer());
    }
    EXPECT_EQ(types.size(), 4u);
    EXPECT_EQ(types.at("Start_11_1.png"), "START");
    EXPECT_EQ(types.at("End_11_2.png"), "END");
    EXPECT_TRUE(types.at("start_lower.png").is_null());
    EXPECT_TRUE(types.at("Periodic_3.png").is_null());
    const auto entries = fakecms::ReportEndpoints::ArchiveEntries(fakecms::ReportEndpoints::FormPart(request, "file").content);
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.count("Periodic_4.png"), 0u);
    EXPECT_EQ(FlatText(C::DEVICE_SNAPSHOT_REPORTING_TIME_KEY), "2024-03-15 10:00:00");
    EXPECT_TRUE(fs::exists(folder / "Periodic_4.png"));
    // Exactly one file is left, so the four that were sent are gone and only the late one remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(ReportUploadsTest, AScreenshotStillBeingWrittenIsNeitherSentNorDeleted) {
    const fs::path folder = LumUtility::LocalFolder() / "ScreenCapture";
    WriteFile(folder / "Screen-2024_03_15 10_00_00.png", "png");
    // The ".writing" ending marks a file that is not finished. Sending it would deliver a partial
    // image, and deleting it would pull it away from its writer.
    WriteFile(folder / "Screen-2024_03_15 10_01_00.png.Xy12Ab.writing", "pn");

    ASSERT_TRUE(APIHelper::UploadDeviceSnapshots());

    const auto request = server.RequestsTo("/device-snapshots").at(0);
    const auto entries = fakecms::ReportEndpoints::ArchiveEntries(fakecms::ReportEndpoints::FormPart(request, "file").content);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, "Screen-2024_03_15 10_00_00.png");
    EXPECT_TRUE(fs::exists(folder / "Screen-2024_03_15 10_01_00.png.Xy12Ab.writing"));
    EXPECT_FALSE(fs::exists(folder / "Screen-2024_03_15 10_00_00.png"));
}

TEST_F(ReportUploadsTest, AFailedScreenshotUploadKeepsTheFiles) {
    WriteFile(LumUtility::LocalFolder() / "ScreenCapture" / "Periodic_1.png", "x");
    // As with the tables, a refusal leaves the source in place, so a later upload can send it
    // again.
    reports.AnswerWith("/device-snapshots", 500);

    EXPECT_FALSE(APIHelper::UploadDeviceSnapshots());

    EXPECT_TRUE(fs::exists(LumUtility::LocalFolder() / "ScreenCapture" / "Periodic_1.png"));
}

TEST_F(ReportUploadsTest, TheOnDemandScreenshotGoesAsAFileAndItsFolderIsRemovedOnSuccess) {
    WriteFile(LumUtility::LocalFolder() / "ScreenCaptureCurrent" / "1710496800000.png", "png");

    // The image goes as a plain form part and not in an archive, so the part's content equals the
    // file's bytes. The request id travels along in a part of its own.
    EXPECT_TRUE(APIHelper::UploadDeviceSnapshotCurrent("req-1", 1710496800000, "1710496800000.png"));
    APIHelper::ReportDeviceSnapshotCurrentError("req-2", "AD_PLAYING", "Cannot upload image as advertisement app is playing");

    const auto upload = server.RequestsTo("/device-snapshots/now/upload").at(0);
    EXPECT_EQ(fakecms::ReportEndpoints::FormPart(upload, "uniqueRequestId").content, "req-1");
    EXPECT_EQ(fakecms::ReportEndpoints::FormPart(upload, "snapshot").content, "png");
    EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / "ScreenCaptureCurrent"));
    EXPECT_EQ(server.RequestsTo("/device-snapshots/now/error").at(0).body,
              R"({"uniqueRequestId":"req-2","errorCode":"AD_PLAYING","reason":"Cannot upload image as advertisement app is playing"})");
}

TEST_F(ReportUploadsTest, ConfigurationRecordsReturnTheServersEnvelope) {
    // The last field, the panel off time, is empty and has to appear as null in the body instead
    // of being dropped.
    const auto answer = APIHelper::SendDataCollectionConfig({{1710460800000, "+00:00", "09:00:00", std::nullopt}});

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, 200);
    EXPECT_EQ(server.RequestsTo("/dataCollection/v2/config/all").at(0).body,
              R"([{"configDate":1710460800000,"timeZone":"+00:00","panelOnTime":"09:00:00","panelOffTime":null}])");
    reports.AnswerWith("/dataCollection/v2/config/all", 500);
    // A 500 gives an empty result, not an envelope with an error code, so callers have to test the
    // result before they read the code.
    EXPECT_FALSE(APIHelper::SendDataCollectionConfig({{1, std::nullopt, std::nullopt, std::nullopt}}));
}

}  // namespace
}  // namespace lumora
