#include <gtest/gtest.h>

#include <QTcpServer>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LayoutRecords.h"
#include "records/SQLiteHelper.h"
#include "RunningPlayer.h"
#include "ServedDevice.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kLayoutId = 11;
constexpr std::int32_t kFirstCaseId = 500;
// The description's key of the kinds that come as an address or a text instead of a file.
const std::map<std::string, std::string> kTextKeys{
    {"STREAM_URL", "streamUrl"}, {"URL", "url"}, {"RSS", "rssUrl"}, {"HTML", "htmlForWindows"}};

// What one region of the table plays: an item of one kind, fed one kind of bad input.
struct BadItem {
    std::string name;
    std::string contentType;
    std::string extension;
    // The media file's bytes; for the kinds without a file, the address.
    std::string input;
    // For an address kind: bytes served at the address that the input then leaves out.
    std::string served;
    // Whether nothing of it can show; else (a truncated file) a part may, and the row may say so.
    bool showsNothing = true;
};

std::string Junk(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

std::string FirstHalf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

// Every stored media kind as zero bytes, junk and a truncated real file.
std::vector<BadItem> MediaCases() {
    const std::vector<std::tuple<std::string, std::string, std::string>> kinds{
        {"IMAGE", "png", "welcome.png"}, {"VIDEO", "avi", "sample-video.avi"}, {"PDF", "pdf", "brochure.pdf"},
        {"DOC", "docx", "notice.docx"},  {"PPT", "pptx", "slides.pptx"}};
    std::vector<BadItem> cases;
    for (const auto& [type, extension, seed] : kinds) {
        cases.push_back({type + " of zero bytes", type, extension, "", ""});
        cases.push_back({type + " of junk", type, extension, Junk(6000), ""});
        cases.push_back({"truncated " + type, type, extension, FirstHalf(fakecms::SampleMediaFile(seed)), "", false});
    }
    return cases;
}

// The player on the sample customer's lobby, whose regions are replaced by a neighbour that switches
// between two pictures every 3 s and one region per bad item.
class BadContentTableTest : public InProcessPlayerTest {
protected:
    void Play(const std::vector<BadItem>& items) {
        fakecms::CustomerCatalog catalog = ServeSampleCustomerPlaying(*server, kLayoutId, 2h);
        json::Json& layout = catalog.layouts.at(kLayoutId);
        const json::Json regionTemplate = layout["regions"][0];
        const json::Json itemTemplate = regionTemplate["globalRegionContentPlaylistContents"][0];
        const auto item = [&](std::int32_t contentId, std::int32_t order, std::int32_t seconds) {
            json::Json entry = itemTemplate;
            entry["contentId"] = contentId;
            entry["contentVersionId"] = catalog.contents.at(contentId)["contentVersion"];
            entry["order"] = order;
            entry["durationInSeconds"] = seconds;
            entry["entryAnimationId"] = 6;
            entry["exitAnimationId"] = 6;
            return entry;
        };
        const auto region = [&](std::int32_t id, double left, double top, double width, double height) {
            json::Json entry = regionTemplate;
            entry["layoutRegionId"] = id;
            entry["layoutRegionName"] = "Region " + std::to_string(id);
            entry["topLeftCoordinateXInPercentage"] = left;
            entry["topLeftCoordinateYInPercentage"] = top;
            entry["widthInPercentage"] = width;
            entry["heightInPercentage"] = height;
            return entry;
        };
        json::Json neighbour = region(1, 0, 0, 20, 20);
        neighbour["globalRegionContentPlaylistContents"] = json::Json::array({item(101, 1, 3), item(104, 2, 3)});
        json::Json regions = json::Json::array({neighbour});
        const json::Json contentTemplate = catalog.contents.at(101);
        for (std::size_t index = 0; index < items.size(); ++index) {
            const BadItem& bad = items[index];
            const std::int32_t id = kFirstCaseId + static_cast<std::int32_t>(index);
            json::Json content = contentTemplate;
            content["contentId"] = id;
            content["contentVersion"] = 1;
            content["contentType"] = bad.contentType;
            content["name"] = bad.name;
            content.erase("mediaDimension");
            if (const auto key = kTextKeys.find(bad.contentType); key != kTextKeys.end()) {
                std::string text = bad.input;
                if (!bad.served.empty()) {
                    text = server->BaseUrl() + "/media/served" + std::to_string(id);
                    catalog.media["served" + std::to_string(id)] = fakecms::ServedFile{bad.served};
                }
                content[key->second] = text;
                content.erase("mediaUrl");
            } else {
                content["fileExtension"] = bad.extension;
                content["mediaUrl"] = server->BaseUrl() + "/media/" + std::to_string(id);
                content["mediaSize"] = bad.input.size();
                content["mediaHex"] = fakecms::Md5Hex(bad.input);
                catalog.media[std::to_string(id)] = fakecms::ServedFile{bad.input};
            }
            catalog.contents[id] = content;
            const auto cell = static_cast<double>(index + 1);
            json::Json cellRegion = region(id, 20 * std::fmod(cell, 5.0), 20 * std::floor(cell / 5.0), 20, 20);
            cellRegion["globalRegionContentPlaylistContents"] = json::Json::array({item(id, 1, 120)});
            regions.push_back(cellRegion);
        }
        layout["regions"] = regions;
        scheduleEndpoints = std::make_unique<fakecms::ScheduleEndpoints>(*server, catalog);
        deviceEndpoints = ServeAlwaysOnDevice(*server);
        StoreOnboardedDevice(server->BaseUrl());
        player = std::make_unique<RunningPlayer>();
    }

    struct Row {
        std::string status;
        std::string reason;
        std::int64_t lastPlayed = 0;
    };
    // The latest proof-of-play row of each content.
    static std::map<std::int32_t, Row> Rows() {
        std::map<std::int32_t, Row> rows;
        for (const SqlRow& row : SQLiteHelper::GetRecords(
                 "SELECT contentId, playbackStatus, reasonForFailure, contentLastPlayed FROM LumContentPlayBackReport "
                 "ORDER BY rowid")) {
            const auto text = [&](std::size_t column) {
                return row[column] ? std::get<std::string>(*row[column]) : std::string();
            };
            rows[static_cast<std::int32_t>(std::get<std::int64_t>(*row[0]))] =
                Row{text(1), text(2), row[3] ? std::get<std::int64_t>(*row[3]) : 0};
        }
        return rows;
    }

    // Plays the items and checks that each that shows nothing is recorded as not played with a
    // reason, and any other has a row, while the neighbour goes on switching.
    void ExpectNothingRecordedAsPlayedWhileTheNeighbourSwitches(const std::vector<BadItem>& items) {
        Play(items);
        ASSERT_TRUE(WaitUntil([&] { return player->CurrentLayoutId() == kLayoutId; }, 20s));
        const auto settled = [&] {
            const auto rows = Rows();
            for (std::size_t index = 0; index < items.size(); ++index) {
                const auto found = rows.find(kFirstCaseId + static_cast<std::int32_t>(index));
                if (found == rows.end() || (items[index].showsNothing && found->second.status != "NO")) return false;
            }
            return true;
        };
        const bool allSettled = WaitUntil(settled, 45s);
        const auto rows = Rows();
        for (std::size_t index = 0; index < items.size(); ++index) {
            SCOPED_TRACE(items[index].name);
            const auto found = rows.find(kFirstCaseId + static_cast<std::int32_t>(index));
            ASSERT_NE(found, rows.end()) << "no row";
            if (items[index].showsNothing) {
                EXPECT_EQ(found->second.status, "NO");
            }
            EXPECT_EQ(found->second.reason.empty(), found->second.status == "YES") << found->second.reason;
        }
        ASSERT_TRUE(allSettled);
        ASSERT_TRUE(WaitUntil(
            [] {
                const auto now = Rows();
                return now.contains(101) && now.contains(104) && now.at(101).status == "YES" &&
                       now.at(104).status == "YES";
            },
            30s))
            << "the neighbour's rows: " << (Rows().contains(101) ? Rows().at(101).reason : "none") << ", "
            << (Rows().contains(104) ? Rows().at(104).reason : "none");
        const auto switched = Rows();
        const std::int64_t lastSwitch = std::max(switched.at(101).lastPlayed, switched.at(104).lastPlayed);
        EXPECT_TRUE(WaitUntil(
            [&] {
                const auto now = Rows();
                return std::max(now.at(101).lastPlayed, now.at(104).lastPlayed) > lastSwitch;
            },
            10s));
    }

};

TEST_F(BadContentTableTest, StoredMediaOfZeroBytesJunkOrTruncatedIsNeverRecordedAsAPlayOfNothing) {
    ExpectNothingRecordedAsPlayedWhileTheNeighbourSwitches(MediaCases());
}

TEST_F(BadContentTableTest, AddressesAndTextsThatShowNothingAreRecordedAsNotPlayed) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/gone";
    closed.close();
    ExpectNothingRecordedAsPlayedWhileTheNeighbourSwitches({
        {"stream without an address", "STREAM_URL", "", "", ""},
        {"stream with junk for an address", "STREAM_URL", "", "::: no stream :::", ""},
        {"stream of junk", "STREAM_URL", "", "", Junk(300000)},
        {"web page that is refused", "URL", "", refused, ""},
        {"feed of junk", "RSS", "", "", Junk(6000)},
        {"feed above what a feed holds", "RSS", "", "", "<rss>" + std::string(5 << 20, ' ') + "</rss>"},
        {"HTML text of junk", "HTML", "", "<p>" + std::string(3 << 20, 'x') + "</p>", "", false},
    });
}

}  // namespace
}  // namespace lumora::testing
