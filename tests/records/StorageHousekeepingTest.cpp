/*
 * Housekeeping runs against real files in the local folder and real record tables, while the free
 * share of the volume and the current time are set by the test. A typical test lays out files and
 * a schedule, sets the free share, runs the pass and compares the names left in each folder. Below
 * twenty percent free, media, descriptions and layouts that the coming day's schedule doesn't need
 * are removed. Separately, once per calendar day, report data and screenshots beyond the age limit
 * go, and the time of that run is kept in a setting. The free-space source and the download flag
 * are shared by the whole process, so the fixture resets both when it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "download/DownloadingHelper.h"
#include "download/LargeContentDecryption.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/SettingsHelper.h"
#include "records/DataCollectionManager.h"
#include "records/DeviceErrorManager.h"
#include "records/LogManager.h"
#include "records/PanelStatusManager.h"
#include "records/ReportingFixture.h"
#include "records/StorageHousekeeping.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using platform::LocalTime;

// A real local folder; the free share of the volume is what the test says.
class StorageHousekeepingTest : public testing::ReportingFixture {
protected:
    // The callback holds a pointer to this fixture and reads its member on each query, so a test
    // can change the free share between two runs without installing anything again.
    StorageHousekeepingTest() {
        LumUtility::SetFreeSpaceSource([this] { return free.load(); });
    }
    // The callback has to be taken out here, before the members are destroyed, or a later query
    // would read a dead object. The flag is reset too, so a test that ends while it is still true
    // doesn't change what the next one keeps.
    ~StorageHousekeepingTest() override {
        LumUtility::SetFreeSpaceSource({});
        DownloadingHelper::IsDownloadingInProgress = false;
    }

    static fs::path Folder(const std::string& name) { return LumUtility::LocalFolder() / name; }
    // Creates missing folders, nested ones included, and overwrites a file that exists. The
    // temporary stream closes at the end of the statement, so the file is complete before the next
    // step looks at it.
    static void Touch(const std::string& folder, const std::string& name) {
        fs::create_directories(Folder(folder));
        std::ofstream(Folder(folder) / name) << "bytes";
    }
    static bool Exists(const std::string& folder, const std::string& name) {
        return fs::exists(Folder(folder) / name);
    }
    // A missing folder gives an empty list, so callers can't tell it from an emptied one.
    // Subfolders are listed along with files. Sorting is needed because directory iteration has no
    // defined order.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        if (fs::is_directory(Folder(folder)))
            for (const auto& entry : fs::directory_iterator(Folder(folder))) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Moment(LocalTime moment) { return LumExtensions::ToLumDateTimeString(moment); }
    // Layout id shows content ids id*10+1 (playlist), id*10+2 (background) and id*10+3 (audio).
    static void StoreLayout(int id, LocalTime start, LocalTime end, std::string& schedule) {
        // The second region has no playlist at all, so the reader of the layout has to cope with a
        // region that lacks the list.
        const std::string layout = R"({"result":{"layoutId":)" + std::to_string(id) +
                                   R"(,"backgroundImageContentId":)" + std::to_string(id * 10 + 2) +
                                   R"(,"audios":[{"contentId":)" + std::to_string(id * 10 + 3) +
                                   R"(}],"regions":[{"layoutRegionId":1,"globalRegionContentPlaylistContents":[{"contentId":)" +
                                   std::to_string(id * 10 + 1) + "}]},{\"layoutRegionId\":2}]}}";
        LumUtility::SaveStringToTextFile(layout, "Layout_" + std::to_string(id) + ".txt", "LayoutJson");
        // The entries gather in the caller's string, separated by commas; they take effect only
        // once StoreSchedule has written them out.
        if (!schedule.empty()) schedule += ",";
        schedule += R"({"planogramId":1,"layoutId":)" + std::to_string(id) + R"(,"startDateTime":")" + Moment(start) +
                    R"(","endDateTime":")" + Moment(end) + "\"}";
        // Every content gets a media file and a description: layout 1 yields 11, 12 and 13 along
        // with Content_11.txt to Content_13.txt.
        for (int content = id * 10 + 1; content <= id * 10 + 3; ++content) {
            Touch("Content", std::to_string(content));
            Touch("ContentJson", "Content_" + std::to_string(content) + ".txt");
        }
    }
    static void StoreSchedule(const std::string& entries) {
        LumUtility::SaveStringToTextFile(R"({"result":{"layouts":[)" + entries + "]}}", "Schedule.txt", "ScheduleJson");
    }
    // The result is in milliseconds, as the screenshot test relies on when it turns it into a file
    // time.
    static std::int64_t Stamp(LocalTime moment) { return LumUtility::GetUnixTimeStamp(moment, true); }

    // Starts above both the twenty and the thirty percent limits, so a test that leaves it alone
    // runs without a shortage.
    std::atomic<double> free{50.0};
};

// Exactly 20.00 does not count as below the limit. No schedule is stored, so content 77 has
// nothing to protect it and the free share alone decides.
TEST_F(StorageHousekeepingTest, ContentIsCleanedOnlyBelowTwentyPercent) {
    const struct {
        double free;
        bool cleaned;
    } cases[] = {{19.99, true}, {20.00, false}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.free);
        // Written again in every round, because the first round deletes both files.
        Touch("Content", "77");
        Touch("ContentJson", "Content_77.txt");
        free = item.free;

        LumUtility::RunStorageHousekeeping();

        EXPECT_EQ(Exists("Content", "77"), !item.cleaned);
        EXPECT_EQ(Exists("ContentJson", "Content_77.txt"), !item.cleaned);
    }
}

// The clock stands at 10:00 on the 15th, so the window reaches to 10:00 on the 16th. Layout 2
// starts inside it at 09:00; layout 1 is over and layout 3 starts an hour too late.
TEST_F(StorageHousekeepingTest, OnlyLayoutsOfTheNextDayKeepTheirFiles) {
    std::string schedule;
    StoreLayout(1, At(8, 0, 0), At(9, 0, 0), schedule);         // ended an hour ago
    StoreLayout(2, At(9, 0, 0, 16), At(10, 0, 0, 16), schedule);  // starts in 23 hours
    StoreLayout(3, At(11, 0, 0, 16), At(12, 0, 0, 16), schedule);  // starts in 25 hours
    StoreSchedule(schedule);
    free = 10;

    LumUtility::RunStorageHousekeeping();

    EXPECT_EQ(Names("LayoutJson"), std::vector<std::string>{"Layout_2.txt"});
    // The three ids stand for playlist, background and audio, so a cleanup that overlooked one of
    // these sources would delete a file the layout still needs.
    EXPECT_EQ(Names("Content"), (std::vector<std::string>{"21", "22", "23"}));
    EXPECT_EQ(Names("ContentJson"),
              (std::vector<std::string>{"Content_21.txt", "Content_22.txt", "Content_23.txt"}));
}

// With no schedule stored no content counts as needed, so a shortage empties both folders instead
// of skipping the cleanup.
TEST_F(StorageHousekeepingTest, WithoutAScheduleTheMediaAndDescriptionsAreEmptied) {
    Touch("Content", "5");
    Touch("Content", "6");
    Touch("ContentJson", "Content_5.txt");
    free = 10;

    LumUtility::RunStorageHousekeeping();

    EXPECT_TRUE(Names("Content").empty());
    EXPECT_TRUE(Names("ContentJson").empty());
}

// Layout 1 is on at 10:00, so contents 11 to 13 are needed and 90 and 91 are not. The extra files
// differ in what keeps them: a "_de" copy goes by its decrypt status, a partly written file by the
// download flag or by its content being needed.
TEST_F(StorageHousekeepingTest, CopiesInUseAndFilesBeingWrittenStay) {
    std::string schedule;
    StoreLayout(1, At(9, 0, 0), At(11, 0, 0), schedule);
    StoreSchedule(schedule);
    Touch("Content", "11_de");
    Touch("Content", "12_de");
    Touch("Content", "13_de");
    // A copy stays when decrypted or being decrypted, so 11_de and 12_de survive. 13_de goes
    // although content 13 itself is kept.
    LumUtility::UpdateDecryptStatus(11, DecryptStatus::DECRYPTED);
    LumUtility::UpdateDecryptStatus(12, DecryptStatus::DECRYPTING);
    LumUtility::UpdateDecryptStatus(13, DecryptStatus::NOT_DECRYPTED);
    Touch("Content", "11.part");
    Touch("Content", "90.part");
    Touch("Content", "90_en");
    Touch("Content", "91.writing");
    Touch("Content", "90_de");
    free = 10;
    DownloadingHelper::IsDownloadingInProgress = true;

    LumUtility::RunStorageHousekeeping();

    // 90_de is gone even while a download runs, since the flag doesn't cover "_de" copies; it does
    // cover 90.part, 90_en and 91.writing.
    EXPECT_EQ(Names("Content"), (std::vector<std::string>{"11", "11.part", "11_de", "12", "12_de", "13", "90.part",
                                                          "90_en", "91.writing"}));

    // With the flag down, the unfinished files of unneeded contents go in the second pass. 11.part
    // still stays, because content 11 is on the schedule.
    DownloadingHelper::IsDownloadingInProgress = false;
    LumUtility::RunStorageHousekeeping();
    EXPECT_EQ(Names("Content"), (std::vector<std::string>{"11", "11.part", "11_de", "12", "12_de", "13"}));
}

// Everything derived from a content shares its fate: for 11 and 12 the "_o" file, both page
// folders and the lock file stay, while for 90 all of them go. The folders of 90 hold a file, so
// they have to be removed with their contents.
TEST_F(StorageHousekeepingTest, DocumentsOfKeptContentKeepTheirCopyAndPages) {
    std::string schedule;
    StoreLayout(1, At(9, 0, 0), At(11, 0, 0), schedule);
    StoreSchedule(schedule);
    for (const std::string id : {"11", "12", "90"}) {
        Touch("Content", id + "_o");
        Touch("Content/" + id + "_doc", "pages.pdf");
        Touch("Content/" + id + "_ppt.old", "pages.pdf");
        Touch("Content", id + "_doc.lock");
    }
    free = 10;

    LumUtility::RunStorageHousekeeping();

    EXPECT_EQ(Names("Content"), (std::vector<std::string>{"11", "11_doc", "11_doc.lock", "11_o", "11_ppt.old", "12",
                                                          "12_doc", "12_doc.lock", "12_o", "12_ppt.old", "13"}));
    // Looks inside the folder, because the name list alone would also accept one that had been
    // emptied.
    EXPECT_TRUE(Exists("Content/11_doc", "pages.pdf"));
}

TEST_F(StorageHousekeepingTest, OnceADayOnlyReportDataOlderThanThirtyDaysGoes) {
    // 2024 has a 29 February, so these are 12 February 23:00 and 14 February 01:00. At the run on
    // 15 March at 10:00 the later one is already 30 days and 9 hours old and is still kept, so the
    // limit is not counted to the hour.
    const LocalTime old = At(23, 0, 0, 13) - std::chrono::days{30};  // before 2024-02-15 00:00
    const LocalTime recent = At(1, 0, 0, 15) - std::chrono::days{30};
    for (const LocalTime moment : {old, recent}) {
        LumDataCollection sample;
        sample.timeOfStatus = Stamp(moment);
        DataCollectionManager::AddDataCollection(sample);
        DeviceError error;
        error.errorCode = 1;
        error.timestamp = Stamp(moment);
        DeviceErrorManager::AddDeviceError(error);
        PanelIdStatus status;
        status.panelId = 1;
        status.panelStatus = "ON_HDMI_CONNECTED";
        status.timestamp = Stamp(moment);
        PanelStatusManager::AddPanelStatus(status);
        // A log line takes its time from the clock and not from an argument, so the clock must
        // stand at the moment before the line is added. It is set back to 10:00 after the loop.
        dispatcher.VirtualClock().SetLocalNow(moment);
        LogManager::AddLog("line");
        const std::string shot = "shot-" + Moment(moment).substr(0, 10) + ".png";
        // A screenshot whose writing was cut off ages by the same limit as a finished one.
        const std::string cutOff = shot + ".Ab12Cd.writing";
        const std::chrono::sys_time<std::chrono::milliseconds> written{std::chrono::milliseconds{Stamp(moment)}};
        for (const std::string& name : {shot, cutOff}) {
            Touch("ScreenCapture", name);
            // A file just created carries the real current time, so its write time is set back to
            // match the moment in its name.
            fs::last_write_time(Folder("ScreenCapture") / name, fs::file_time_type::clock::from_sys(written));
        }
    }
    dispatcher.VirtualClock().SetLocalNow(At(10, 0, 0));
    // Both status rows belong to panel 1, so the first group holds them all. at() throws if no
    // group is left, which fails the test instead of reading past the end.
    const auto counts = [] {
        return std::vector<std::size_t>{DataCollectionManager::GetDataCollection().size(),
                                        DeviceErrorManager::GetDeviceError().deviceErrors.size(),
                                        PanelStatusManager::GetPanelStatus().panels.at(0).panelStatuses.size()};
    };
    ASSERT_EQ(counts(), (std::vector<std::size_t>{2, 2, 2}));

    LumUtility::RunStorageHousekeeping();

    EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 1, 1}));
    EXPECT_EQ(DataCollectionManager::GetDataCollection().at(0).timeOfStatus, Stamp(recent));
    EXPECT_EQ(LogManager::GetLog().at(0).LogTime, Moment(recent));
    EXPECT_EQ(Names("ScreenCapture"),
              (std::vector<std::string>{"shot-2024-02-14.png", "shot-2024-02-14.png.Ab12Cd.writing"}));
    EXPECT_EQ(FlatText(C::SETTING_LAST_ARCHIVE_OR_DELETE_OLD_FILE_TIME), "2024-03-15 10:00:00");

    // Eight hours later on the same date the setting keeps its value, so the daily part did not
    // run again. At 00:15 the next day only 14 hours and 15 minutes have passed, yet it does: the
    // calendar day counts, not a span of 24 hours.
    dispatcher.VirtualClock().SetLocalNow(At(18, 0, 0));
    LumUtility::RunStorageHousekeeping();
    EXPECT_EQ(FlatText(C::SETTING_LAST_ARCHIVE_OR_DELETE_OLD_FILE_TIME), "2024-03-15 10:00:00");

    dispatcher.VirtualClock().SetLocalNow(At(0, 15, 0, 16));
    LumUtility::RunStorageHousekeeping();
    EXPECT_EQ(FlatText(C::SETTING_LAST_ARCHIVE_OR_DELETE_OLD_FILE_TIME), "2024-03-16 00:15:00");
}

// With all 20 files the source gives 19 percent, under the limit that starts the deletion. It then
// goes on past twenty: 10 files left make 29 percent, 9 make 30, and there it stops.
TEST_F(StorageHousekeepingTest, UnderShortageScreenshotsGoUntilThirtyPercentIsFree) {
    for (int shot = 0; shot < 20; ++shot) Touch("ScreenCapture", "shot" + std::to_string(shot) + ".png");
    // Snapshots are refused here and the files go all the same, so freeing space doesn't depend on
    // the server having accepted them.
    reports.AnswerWith("/device-snapshots", 500);
    // Each screenshot deleted frees one percent.
    LumUtility::SetFreeSpaceSource([] { return 19.0 + (20.0 - static_cast<double>(Names("ScreenCapture").size())); });

    LumUtility::DeleteOldAnalyticsData();

    EXPECT_EQ(Names("ScreenCapture").size(), 9u);
}

// The free share stays at 5 whatever is deleted, so the pass ends still short of space and must
// report that.
TEST_F(StorageHousekeepingTest, SpaceStillShortRecordsAndSendsTheStorageError) {
    free = 5;

    LumUtility::RunStorageHousekeeping();

    const auto bodies = reports.JsonBodies("/device/error");
    // Asserted because back() on an empty vector is undefined.
    ASSERT_FALSE(bodies.empty());
    EXPECT_NE(bodies.back().dump().find("Device storage full"), std::string::npos) << bodies.back().dump();
}

}  // namespace
}  // namespace lumora
