/*
 * Runs APIHelper::ProcessLayoutSchedule against a fake server and checks the files it leaves, the
 * requests it sent and the log. A pass fetches the schedule, the layouts it names and their
 * contents, then stores them together with the download list, the large content list and the
 * advertisement slots. Tests change the server's catalogue or inject faults between passes and
 * compare snapshots of the folders to see what was replaced. A manual clock sets the time, which
 * decides the requested date range and which layouts have already ended.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/Clock.h"
#include "server/DownloadStateServices.h"
#include "server/SchedulePass.h"
#include "server/ScheduleRequests.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

using fakecms::Fault;
using json::Json;
using namespace std::chrono;
using namespace std::chrono_literals;

// The sample schedule and the clock both start from this day, and the date strings in the
// expectations are written out to match it.
constexpr year_month_day kFirstDay{2026y / 3 / 2};

class SchedulePassTest : public testing::ServerTest {
protected:
    // The token is set on the server and stored on the client, so the two have to agree for
    // requests to be accepted. At 9:00 neither sample layout has ended, so both get fetched.
    SchedulePassTest() {
        server.SetCurrentToken("token-a");
        StoreToken("token-a");
        SetServerNow(local_days{kFirstDay} + 9h);
        APIHelper::InstallDownloadStateServices(
            {[this] { ++abandonedUpdates; },
             [this](const std::vector<std::int32_t>& ids) { clearedDecryptionStates.push_back(ids); },
             {}});
    }
    // The installed callbacks capture this and write to members, so they are taken out before the
    // members are destroyed.
    ~SchedulePassTest() override { APIHelper::InstallDownloadStateServices({}); }

    void SetServerNow(local_time<milliseconds> now) { clock.SetLocalNow(now); }

    // A missing file gives a marker text, so a comparison fails with a readable message.
    std::string FileText(const std::string& folder, const std::string& name) {
        return LumUtility::ReadTextFile(name, folder).value_or("<missing>");
    }

    // Every file the pass writes, by relative path.
    std::map<std::string, std::string> StoredFiles() {
        // The keys have the form folder/name, which a later test splits again to restore files.
        // Folders that do not exist add nothing, so a file that appears or vanishes changes the
        // map as much as an edited one.
        std::map<std::string, std::string> files;
        for (const char* folder :
             {"ScheduleJson", "LayoutJson", "ContentJson", "DownloadList", "LargeContentList", "AdTime"}) {
            const auto path = LumUtility::LocalFolder() / folder;
            if (!std::filesystem::exists(path)) continue;
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                std::ifstream stream(entry.path(), std::ios::binary);
                std::ostringstream text;
                text << stream.rdbuf();
                files[std::string(folder) + "/" + entry.path().filename().string()] = text.str();
            }
        }
        return files;
    }

    // The envelope of a result as the fake server sends it, in the stored key order.
    static std::string Stored(const Json& result) {
        // Files are compared as text, so the null pagination has to be written out and the keys
        // must stay in this order.
        return Json{{"result", result}, {"pagination", nullptr}, {"name", "OK"}, {"code", 200}, {"message", "Success"}}
            .dump();
    }
    // The same for a content description, whose envelope has no "pagination".
    static std::string StoredContent(const Json& result) {
        return Json{{"result", result}, {"name", "OK"}, {"code", 200}, {"message", "Success"}}.dump();
    }

    // Address, size and hash field come from the catalogue, the rest from the caller. MediaId is a
    // string although the content id is a number, and an id unknown to the catalogue makes at()
    // throw.
    Json DownloadEntry(std::int32_t id, std::int32_t version, const std::string& name, const std::string& extension) {
        const Json content = endpoints.Catalog().contents.at(id);
        return Json{
            {"MediaURL", content["mediaUrl"]}, {"MediaVersion", version},     {"MediaName", name},
            {"MediaId", std::to_string(id)},   {"MediaExtention", extension}, {"MediaSize", content["mediaSize"]},
            {"MediaHex", content["mediaHex"]}};
    }

    // The change is made on a copy, and the server sees it once SetCatalog has taken that copy.
    void ChangeCatalog(const std::function<void(fakecms::CustomerCatalog&)>& change) {
        auto catalog = endpoints.Catalog();
        change(catalog);
        endpoints.SetCatalog(std::move(catalog));
    }

    // The order of declaration matters: scopedClock refers to clock, and members are destroyed in
    // reverse, so the clock outlives its use as the current one.
    platform::ManualClock clock;
    platform::ScopedCurrentClock scopedClock{clock};
    fakecms::ScheduleEndpoints endpoints{server, fakecms::SampleCustomer(server.BaseUrl(), kFirstDay)};
    int abandonedUpdates = 0;
    std::vector<std::vector<std::int32_t>> clearedDecryptionStates;
};

TEST_F(SchedulePassTest, FullPassStoresWhatTheServerSentAndTheListsExactly) {
    // The offset is 20 hours in milliseconds. Added to or taken from 9:00 it would land on another
    // date, yet the request below must still start on 2026-03-02.
    SettingsHelper::SaveLocalStorageValue("ServerTimeDifferenceOffset", 20.0 * 3600 * 1000);

    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());

    const auto catalog = endpoints.Catalog();
    EXPECT_EQ(FileText("ScheduleJson", "Schedule.txt"), Stored(catalog.schedule));
    EXPECT_EQ(FileText("LayoutJson", "Layout_11.txt"), Stored(catalog.layouts.at(11)));
    EXPECT_EQ(FileText("LayoutJson", "Layout_12.txt"), Stored(catalog.layouts.at(12)));
    for (const auto& [id, content] : catalog.contents)
        EXPECT_EQ(FileText("ContentJson", "Content_" + std::to_string(id) + ".txt"), StoredContent(content)) << id;
    // A braced list of objects becomes a JSON array. The background 106 leads, ahead of the other
    // media. Content 103 is requested, as the last check shows, but is not on this list.
    const Json downloads{DownloadEntry(106, 1, "Lobby background", "jpg"), DownloadEntry(101, 3, "Welcome", "png"),
                         DownloadEntry(102, 1, "Lobby loop", "avi"), DownloadEntry(104, 2, "Menu of the day", "png"),
                         DownloadEntry(113, 1, "Lobby brochure", "pdf"), DownloadEntry(114, 1, "Lift notice", "docx"),
                         DownloadEntry(115, 1, "Welcome slides", "pptx")};
    EXPECT_EQ(FileText("DownloadList", "DownloadList.txt"), downloads.dump());
    EXPECT_EQ(FileText("LargeContentList", "LargeContentList.txt"), "[]");
    EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / "AdTime"));
    // The callback ran once, with an empty list, since no content was large.
    EXPECT_EQ(clearedDecryptionStates, std::vector<std::vector<std::int32_t>>{{}});
    EXPECT_EQ(abandonedUpdates, 0);
    for (const char* dump : {"Model.API.LumLayoutSchedule", "Model.API.LumLayout", "Model.API.LumLayoutContent"})
        EXPECT_TRUE(Dump(dump)) << dump;

    const auto scheduleRequest = server.RequestsTo("/schedule/101").at(0);
    EXPECT_EQ(scheduleRequest.QueryValue("start-date"), "2026-03-02");
    // The requested range ends 30 days after its start: 2 March plus 30 days is 1 April.
    EXPECT_EQ(scheduleRequest.QueryValue("end-date"), "2026-04-01");
    EXPECT_FALSE(scheduleRequest.QueryValue("time").empty());
    EXPECT_EQ(scheduleRequest.Header("Authorization"), "Bearer token-a");
    EXPECT_EQ(server.RequestsTo("/layout/device/11").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/layout/device/12").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/content/106/1").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/content/103/1").size(), 1u);
}

TEST_F(SchedulePassTest, AdvertisementLayoutPutsAllItsEntriesIntoTheSlotsAndEndedLayoutsAreNotFetched) {
    ChangeCatalog([](fakecms::CustomerCatalog& catalog) { catalog.layouts[12]["layoutType"] = "ADVERTISEMENT"; });
    // It is now noon on 3 March. Layout 11 has ended and is not requested, while layout 12 still
    // has an entry that runs until the end of the day.
    SetServerNow(local_days{kFirstDay} + days{1} + 12h);

    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());

    EXPECT_TRUE(server.RequestsTo("/layout/device/11").empty());
    EXPECT_EQ(server.RequestsTo("/layout/device/12").size(), 1u);
    // The slot of 2 March is already over but is still written: a layout that is fetched brings in
    // its past entries too.
    EXPECT_EQ(
        FileText("AdTime", "ZevazTime.txt"),
        R"([{"layoutId":12,"zevazStartDateTime":"2026-03-02 12:00:00","zevazCloseDateTime":"2026-03-02 23:59:59"},)"
        R"({"layoutId":12,"zevazStartDateTime":"2026-03-03 12:00:00","zevazCloseDateTime":"2026-03-03 23:59:59"}])");

    // The type has to match exactly. In lower case the layout is an ordinary one, and the folder
    // written by the first pass must be gone.
    ChangeCatalog([](fakecms::CustomerCatalog& catalog) { catalog.layouts[12]["layoutType"] = "advertisement"; });
    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());
    EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / "AdTime"));
}

// Answers with other but valid JSON, whereas MalformedJson makes the answer impossible to parse.
Fault Body(const Json& body) {
    Fault fault;
    fault.body = body.dump();
    return fault;
}

Fault MalformedJson() {
    Fault fault;
    fault.malformedJson = true;
    return fault;
}

TEST_F(SchedulePassTest, AFailedScheduleAnswerOrARegionWithoutPlaylistLeavesEveryStoredFileAsItWas) {
    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());
    const auto before = StoredFiles();
    // Without these changes a pass that wrote its files would write the same text again, and the
    // comparison with the snapshot would prove nothing.
    ChangeCatalog([](fakecms::CustomerCatalog& catalog) {
        catalog.contents[101]["name"] = "Welcome again";
        catalog.schedule["endDateTime"] = "2026-03-05 23:59:59";
    });
    const Json regionWithoutPlaylist{{"layoutRegionId", 1}};
    // Schedule and layout both parse here, but the region lacks its playlist. The new schedule
    // must not be stored either, so nothing may be written before the layouts have been looked at.
    const Json noPlaylist{{"code", 200},
                          {"result", {{"layoutId", 11}, {"regions", Json::array({regionWithoutPlaylist})}}}};
    struct Case {
        const char* name;
        const char* path;
        Fault fault;
    };
    const Case cases[] = {
        {"schedule answered 500", "/schedule/.*", Fault::Status(500)},
        {"schedule is malformed JSON", "/schedule/.*", MalformedJson()},
        {"a region without playlist", "/layout/device/11", Body(noPlaylist)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Fail("GET", c.path, c.fault);
        EXPECT_FALSE(APIHelper::ProcessLayoutSchedule());
        EXPECT_EQ(StoredFiles(), before);
        server.ClearFaults();
    }
    EXPECT_TRUE(Logged("APIHelper.ProcessLayoutSchedule"));

    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());
    // With the faults cleared the same changes do reach the files, which shows that the snapshot
    // would have caught them.
    EXPECT_NE(StoredFiles(), before);
}

// This is a middle course between success and a failed answer: the pass returns false and leaves
// layouts, contents and lists alone, but the schedule file is replaced.
TEST_F(SchedulePassTest, AScheduleWithoutLayoutListOrWithAnEndThatDoesNotParseReplacesOnlyTheStoredSchedule) {
    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());
    const auto before = StoredFiles();
    // There is no hour 25, so this end time cannot be parsed.
    const Json badEntry{{"layoutId", 11}, {"endDateTime", "2026-03-02 25:00"}};
    struct Case {
        const char* name;
        Json body;
    };
    const Case cases[] = {
        {"a null result", {{"code", 200}, {"result", nullptr}}},
        {"no layout list", {{"code", 200}, {"result", {{"deviceId", 101}}}}},
        {"an end that does not parse",
         {{"code", 200}, {"result", {{"deviceId", 101}, {"layouts", Json::array({badEntry})}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Fail("GET", "/schedule/.*", Body(c.body));

        EXPECT_FALSE(APIHelper::ProcessLayoutSchedule());

        auto expected = before;
        // The expected text is made from the parsed record, so it has the keys the record writes
        // and not just those in this body.
        expected["ScheduleJson/Schedule.txt"] = APIHelper::StoredText(c.body.get<LumLayoutSchedule>());
        EXPECT_EQ(StoredFiles(), expected);
        server.ClearFaults();
    }
}

// A single layout or content that fails does not stop the pass. It returns true, and
// LastSchedulePassIncomplete tells that something was kept from before.
TEST_F(SchedulePassTest, ALayoutOrContentThatKeepsFailingLetsTheRestOfTheScheduleThrough) {
    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());
    const auto before = StoredFiles();
    const std::string fullList = FileText("DownloadList", "DownloadList.txt");
    // Content 104 belongs to layout 12. The download list must keep its old name, Menu of the day,
    // in the layout cases too, so the entries of a kept layout come from the stored descriptions.
    ChangeCatalog([](fakecms::CustomerCatalog& catalog) {
        catalog.contents[104]["name"] = "Menu of tomorrow";
        catalog.layouts[11]["layoutName"] = "Lobby 2";
        catalog.layouts[12]["layoutName"] = "Menu 2";
        catalog.schedule["endDateTime"] = "2026-03-05 23:59:59";
    });
    struct Case {
        const char* name;
        const char* path;
        Fault fault;
        // The stored file that keeps its old text.
        const char* kept;
    };
    const Case cases[] = {
        {"a layout answered 500", "/layout/device/12", Fault::Status(500), "LayoutJson/Layout_12.txt"},
        {"a layout that is malformed JSON", "/layout/device/12", MalformedJson(), "LayoutJson/Layout_12.txt"},
        {"a layout that times out", "/layout/device/12", Fault::Delay(3s), "LayoutJson/Layout_12.txt"},
        {"a content answered 500", "/content/104/.*", Fault::Status(500), "ContentJson/Content_104.txt"},
        {"a content that is malformed JSON", "/content/104/.*", MalformedJson(), "ContentJson/Content_104.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Fail("GET", c.path, c.fault);

        EXPECT_TRUE(APIHelper::ProcessLayoutSchedule());

        EXPECT_TRUE(APIHelper::LastSchedulePassIncomplete());
        const auto after = StoredFiles();
        EXPECT_EQ(after.at(c.kept), before.at(c.kept));
        EXPECT_EQ(after.at("ScheduleJson/Schedule.txt"), Stored(endpoints.Catalog().schedule));
        EXPECT_EQ(after.at("LayoutJson/Layout_11.txt"), Stored(endpoints.Catalog().layouts.at(11)));
        // The media of what was kept stay listed.
        EXPECT_EQ(FileText("DownloadList", "DownloadList.txt"), fullList);
        server.ClearFaults();
        // Puts the snapshot back so that the cases do not depend on their order. The key is split
        // at the slash: LayoutJson/Layout_12.txt gives the folder LayoutJson and the file
        // Layout_12.txt.
        for (const auto& [file, text] : before)
            LumUtility::SaveStringToTextFile(text, file.substr(file.find('/') + 1), file.substr(0, file.find('/')));
    }
    EXPECT_TRUE(Logged("layout 12 could not be fetched; the stored one stays"));
    EXPECT_TRUE(Logged("content 104 version 2 could not be fetched"));

    // A pass without faults must clear the incomplete flag again and store the layout that was
    // held back.
    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());
    EXPECT_FALSE(APIHelper::LastSchedulePassIncomplete());
    EXPECT_EQ(FileText("LayoutJson", "Layout_12.txt"), Stored(endpoints.Catalog().layouts.at(12)));
}

// No pass has run before, so there is no stored layout to fall back on. The pass still succeeds,
// but the list ends after the media of layout 11.
TEST_F(SchedulePassTest, ALayoutThatCannotBeFetchedAndWasNeverStoredIsLeftOut) {
    server.Fail("GET", "/layout/device/12", Fault::Status(500));

    EXPECT_TRUE(APIHelper::ProcessLayoutSchedule());

    EXPECT_TRUE(APIHelper::LastSchedulePassIncomplete());
    EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / "LayoutJson" / "Layout_12.txt"));
    EXPECT_EQ(FileText("LayoutJson", "Layout_11.txt"), Stored(endpoints.Catalog().layouts.at(11)));
    const Json downloads{DownloadEntry(106, 1, "Lobby background", "jpg"), DownloadEntry(101, 3, "Welcome", "png"),
                         DownloadEntry(102, 1, "Lobby loop", "avi")};
    EXPECT_EQ(FileText("DownloadList", "DownloadList.txt"), downloads.dump());
    EXPECT_TRUE(Logged("layout 12 could not be fetched and none is stored; it is left out"));
}

// Text in place of a number fails the whole schedule. Reading it as 0 would show up as a request
// for layout 0, and unlike a null result, this answer does not even replace the schedule file.
TEST_F(SchedulePassTest, AScheduleEntryWithAWrongTypedLayoutIdLeavesTheStoredScheduleAsItWas) {
    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());
    const auto before = StoredFiles();
    ChangeCatalog([](fakecms::CustomerCatalog& catalog) {
        catalog.schedule["layouts"][0]["layoutId"] = "six-oh-one";
        catalog.contents[101]["name"] = "Welcome again";
    });

    EXPECT_FALSE(APIHelper::ProcessLayoutSchedule());

    EXPECT_EQ(StoredFiles(), before);
    EXPECT_TRUE(server.RequestsTo("/layout/device/0").empty());
    EXPECT_TRUE(Logged("field \"layoutId\""));
}

// A layout gone from the catalogue is not the same as a failed fetch: its old file stays as well,
// but its media leave the download list.
TEST_F(SchedulePassTest, LayoutTheServerNoLongerKnowsIsSkippedAndItsOldFileKept) {
    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());
    const std::string oldLayout = FileText("LayoutJson", "Layout_12.txt");
    ChangeCatalog([](fakecms::CustomerCatalog& catalog) { catalog.layouts.erase(12); });

    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());

    EXPECT_EQ(FileText("LayoutJson", "Layout_12.txt"), oldLayout);
    const Json downloads{DownloadEntry(106, 1, "Lobby background", "jpg"), DownloadEntry(101, 3, "Welcome", "png"),
                         DownloadEntry(102, 1, "Lobby loop", "avi")};
    EXPECT_EQ(FileText("DownloadList", "DownloadList.txt"), downloads.dump());
}

TEST_F(SchedulePassTest, ScheduleWithoutPlayableLayoutsClearsTheListsAndTheDownloadState) {
    ChangeCatalog([](fakecms::CustomerCatalog& catalog) { catalog.layouts[12]["layoutType"] = "ADVERTISEMENT"; });
    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());
    ASSERT_TRUE(std::filesystem::exists(LumUtility::LocalFolder() / "DownloadList" / "DownloadList.txt"));
    // This is midnight on 5 March, after the last entry of layout 12 has closed on 3 March at
    // 23:59:59, so nothing is left to play.
    SetServerNow(local_days{kFirstDay} + days{3});

    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());

    EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / "DownloadList" / "DownloadList.txt"));
    EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / "AdTime"));
    // The two lists are cleared in different ways: the download list file is removed, while the
    // large content list is written as an empty array.
    EXPECT_EQ(FileText("LargeContentList", "LargeContentList.txt"), "[]");
    // The callback ran once over both passes; the full pass in the first test leaves this count at
    // 0.
    EXPECT_EQ(abandonedUpdates, 1);
    EXPECT_EQ(clearedDecryptionStates.back(), std::vector<std::int32_t>{});
    EXPECT_EQ(FileText("ScheduleJson", "Schedule.txt"), Stored(endpoints.Catalog().schedule));
}

// Keys in extra are added to the layout or replace the defaults, as the audios do further down.
Json Layout(std::int32_t id, const Json& regions, const Json& extra = Json::object()) {
    Json layout{{"layoutId", id}, {"layoutType", "NORMAL"}, {"regions", regions}, {"audios", Json::array()}};
    layout.update(extra);
    return layout;
}

// Returns a whole region around the playlist. An item without a version leaves out the key
// altogether, which the pass then requests as version 0.
Json Playlist(std::initializer_list<std::pair<int, std::optional<int>>> items) {
    Json playlist = Json::array();
    for (const auto& [id, version] : items) {
        Json item{{"contentId", id}};
        if (version) item["contentVersionId"] = *version;
        playlist.push_back(item);
    }
    return Json{{"layoutRegionId", 1}, {"globalRegionContentPlaylistContents", playlist}};
}

Json MediaDescription(std::int32_t id, const std::string& type, std::int64_t size) {
    return Json{{"contentId", id},
                {"contentType", type},
                {"contentVersion", 1},
                {"mediaUrl", "http://cdn/" + std::to_string(id)},
                {"mediaSize", size}};
}

// Content 701 has exactly the limit and counts as large, 702 is one byte short and 703 is an
// image. 704 is a video of two gibibytes but serves as a background, so it stays off the large
// list.
TEST_F(SchedulePassTest, ListsFollowDiscoveryOrderAndOnlyRegionVideosOfOneGibibyteAreLarge) {
    constexpr std::int64_t kGiB = 1073741824;
    ChangeCatalog([&](fakecms::CustomerCatalog& catalog) {
        catalog.layouts = {
            {31, Layout(31, Json::array({Playlist({{701, 1}, {703, std::nullopt}}), Playlist({{701, 2}, {702, 1}})}),
                        {{"backgroundImageContentId", 705}, {"audios", Json::array({Json{{"contentId", 706}}})}})},
            {32, Layout(32, Json::array({Playlist({{701, 1}})}),
                        {{"backgroundImageContentId", 704}, {"backgroundImageContentVersionId", 3}})},
        };
        catalog.contents = {
            {701, MediaDescription(701, "video", kGiB)},     {702, MediaDescription(702, "VIDEO", kGiB - 1)},
            {703, MediaDescription(703, "IMAGE", 5 * kGiB)}, {704, MediaDescription(704, "VIDEO", 2 * kGiB)},
            {705, MediaDescription(705, "IMAGE", 1)},        {706, MediaDescription(706, "AUDIO", 2)}};
        // Layout 31 is scheduled twice but must be fetched once. The ends lie after 9:00, so both
        // layouts can still play.
        catalog.schedule["layouts"] = Json::array({Json{{"layoutId", 31}, {"endDateTime", "2026-03-02 12:00:00"}},
                                                   Json{{"layoutId", 32}, {"endDateTime", "2026-03-02 12:00:00"}},
                                                   Json{{"layoutId", 31}, {"endDateTime", "2026-03-02 13:00:00"}}});
    });

    ASSERT_TRUE(APIHelper::ProcessLayoutSchedule());

    EXPECT_EQ(FileText("LargeContentList", "LargeContentList.txt"), R"([{"ContentId":701,"LayoutIds":[31,32]}])");
    EXPECT_EQ(clearedDecryptionStates.back(), std::vector<std::int32_t>{701});
    const Json list = Json::parse(FileText("DownloadList", "DownloadList.txt"));
    std::vector<std::string> ids;
    for (const auto& entry : list) ids.push_back(entry["MediaId"]);
    // Layout 31 gives its audio 706 first, then 701, 703 and 702 from its regions; the second
    // version of 701 adds no further entry. Layout 32 adds its background 704, while 701 is
    // already listed. Background 705 has no version and is left out.
    EXPECT_EQ(ids, (std::vector<std::string>{"706", "701", "703", "702", "704"}));
    EXPECT_TRUE(server.RequestsTo("/content/705/0").empty()) << "a background without version is not requested";
    EXPECT_EQ(server.RequestsTo("/content/706/0").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/content/703/0").size(), 1u);
    // Version 1 of content 701 is requested once for each of the two layouts that use it, so
    // descriptions are not shared between layouts.
    EXPECT_EQ(server.RequestsTo("/content/701/1").size(), 2u);
    EXPECT_EQ(server.RequestsTo("/content/701/2").size(), 1u);
    EXPECT_EQ(server.RequestsTo("/layout/device/31").size(), 1u);
}

}  // namespace
}  // namespace lumora
