#include <gtest/gtest.h>

#include <QByteArray>
#include <QTcpServer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "fakecms/OutsideServiceEndpoints.h"
#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LumUtilityFiles.h"
#include "platform/AppContext.h"
#include "records/SQLiteHelper.h"
#include "RunningPlayer.h"
#include "ServedDevice.h"
#include "support/ToneWav.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kLayoutId = 11;
constexpr std::int32_t kFirstCaseId = 500;
// The description's key of the kinds that come as an address, a name or a text instead of a file;
// none for the kinds that take nothing.
const std::map<std::string, std::string> kTextKeys{
    {"STREAM_URL", "streamUrl"}, {"URL", "url"},  {"RSS", "rssUrl"}, {"HTML", "htmlForWindows"},
    {"TWITTER", "twitterHandle"}, {"FACEBOOK", "facebookPageId"}, {"WIDGET", ""}};

// The row an item of the table must leave.
enum class Expected {
    // "NO" with a reason: nothing of it showed.
    NotPlayed,
    // "YES": it showed.
    Played,
    // Either, as long as its reason agrees (a truncated file may show a part).
    Either,
};

// What one region of the table plays: an item of one kind, fed one kind of bad input.
struct BadItem {
    std::string name;
    std::string contentType;
    std::string extension;
    // The media file's bytes; for the kinds without a file, the address.
    std::string input;
    // For an address kind: bytes served at the address that the input then leaves out.
    std::string served;
    Expected expected = Expected::NotPlayed;
    // The playlist entry's widget type, and the widget type of its row.
    std::string widgetType = {};
    std::string rowWidgetType = {};
};

std::string Junk(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

std::string FirstHalf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

std::string BigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string PngChunk(const std::string& type, const std::string& data) {
    return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A PNG of a few kilobytes that declares 60000 x 60000 RGBA pixels, with a megabyte of zero rows
// squeezed into its data.
std::string DecompressionBombPng() {
    constexpr std::uint32_t kSide = 60000;
    const std::string header = BigEndian(kSide) + BigEndian(kSide) + std::string{8, 6, 0, 0, 0};
    const QByteArray rows = qCompress(QByteArray(1 << 20, '\0'), 9).mid(4);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", std::string(rows.constData(), static_cast<std::size_t>(rows.size()))) +
           PngChunk("IEND", "");
}

// Every stored media kind as zero bytes, junk and a truncated real file.
std::vector<BadItem> MediaCases() {
    const std::vector<std::tuple<std::string, std::string, std::string>> kinds{
        {"IMAGE", "png", "welcome.png"}, {"VIDEO", "avi", "sample-video.avi"}, {"PDF", "pdf", "brochure.pdf"},
        {"DOC", "docx", "notice.docx"},  {"PPT", "pptx", "slides.pptx"}};
    std::vector<BadItem> cases;
    for (const auto& [type, extension, seed] : kinds) {
        cases.push_back({type + " of zero bytes", type, extension, "", ""});
        cases.push_back({type + " of junk", type, extension, Junk(6000), ""});
        cases.push_back(
            {"truncated " + type, type, extension, FirstHalf(fakecms::SampleMediaFile(seed)), "", Expected::Either});
    }
    cases.push_back({"IMAGE that declares 60000 x 60000 pixels", "IMAGE", "png", DecompressionBombPng(), ""});
    return cases;
}

// What a background image can be fed: zero bytes, junk, a truncated picture and a decompression bomb.
std::vector<std::string> BadPictures() {
    return {"", Junk(6000), FirstHalf(fakecms::SampleMediaFile("background.jpg")), DecompressionBombPng()};
}

using CatalogChange = std::function<void(fakecms::CustomerCatalog&)>;

// The player on the sample customer's lobby, whose regions are replaced by a neighbour that switches
// between two pictures every 3 s and one region per bad item; bad audio items play behind them.
class BadContentTableTest : public InProcessPlayerTest {
protected:
    // The player's context, configured for the outside services of the fake server.
    BadContentTableTest() {
        std::map<std::string, std::string> configuration = fakecms::OutsideServiceEndpoints(*server).Configuration();
        configuration["ENCRYPTION_PWD"] = "0123456789abcdef";
        configuration["ENCRYPTION_SALT"] = "fedcba9876543210";
        platform::AppContext::Install(std::make_shared<platform::AppContext>(
            context.Context().Paths(), platform::Configuration(std::move(configuration))));
    }

    // Plays the items after change has had its say on the catalog and the server's answers.
    void Play(const std::vector<BadItem>& items, const CatalogChange& change = {}) {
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
        json::Json audios = json::Json::array();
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
                if (!key->second.empty()) content[key->second] = text;
                content.erase("mediaUrl");
            } else {
                content["fileExtension"] = bad.extension;
                content["mediaUrl"] = server->BaseUrl() + "/media/" + std::to_string(id);
                content["mediaSize"] = bad.input.size();
                content["mediaHex"] = fakecms::Md5Hex(bad.input);
                catalog.media[std::to_string(id)] = fakecms::ServedFile{bad.input};
            }
            catalog.contents[id] = content;
            if (bad.contentType == "AUDIO") {
                audios.push_back({{"contentId", id}, {"contentVersionId", 1}, {"order", audios.size() + 1}});
                continue;
            }
            const auto cell = static_cast<double>(index + 1);
            json::Json cellRegion = region(id, 20 * std::fmod(cell, 5.0), 20 * std::floor(cell / 5.0), 20, 20);
            json::Json entry = item(id, 1, 120);
            if (!bad.widgetType.empty()) entry["widgetType"] = bad.widgetType;
            cellRegion["globalRegionContentPlaylistContents"] = json::Json::array({entry});
            regions.push_back(cellRegion);
        }
        layout["regions"] = regions;
        layout["audios"] = audios;
        layout["isAudioEnabled"] = true;
        if (change) change(catalog);
        scheduleEndpoints = std::make_unique<fakecms::ScheduleEndpoints>(*server, catalog);
        deviceEndpoints = ServeAlwaysOnDevice(*server);
        StoreOnboardedDevice(server->BaseUrl());
        player = std::make_unique<RunningPlayer>();
    }

    struct Row {
        std::string status;
        std::string reason;
        std::int64_t lastPlayed = 0;
        std::string widgetType;
    };
    // The latest proof-of-play row of each content.
    static std::map<std::int32_t, Row> Rows() {
        std::map<std::int32_t, Row> rows;
        for (const SqlRow& row : SQLiteHelper::GetRecords("SELECT contentId, playbackStatus, reasonForFailure, "
                                                          "contentLastPlayed, widgetType FROM LumContentPlayBackReport "
                                                          "ORDER BY rowid")) {
            const auto text = [&](std::size_t column) {
                return row[column] ? std::get<std::string>(*row[column]) : std::string();
            };
            rows[static_cast<std::int32_t>(std::get<std::int64_t>(*row[0]))] =
                Row{text(1), text(2), row[3] ? std::get<std::int64_t>(*row[3]) : 0, text(4)};
        }
        return rows;
    }

    static bool HasExpectedStatus(const BadItem& item, const Row& row) {
        switch (item.expected) {
            case Expected::NotPlayed: return row.status == "NO";
            case Expected::Played: return row.status == "YES";
            case Expected::Either: return true;
        }
        return false;
    }

    // Plays the items and checks, once answered holds, that each has the row it should, with a reason
    // exactly when it says "NO", while the neighbour goes on switching.
    void ExpectTheRowsWhileTheNeighbourSwitches(const std::vector<BadItem>& items, const CatalogChange& change = {},
                                                const std::function<bool()>& answered = {}) {
        Play(items, change);
        ASSERT_TRUE(WaitUntil([&] { return player->CurrentLayoutId() == kLayoutId; }, 20s));
        if (answered) {
            ASSERT_TRUE(WaitUntil(answered, 30s));
        }
        const auto settled = [&] {
            const auto rows = Rows();
            for (std::size_t index = 0; index < items.size(); ++index) {
                const auto found = rows.find(kFirstCaseId + static_cast<std::int32_t>(index));
                if (found == rows.end() || !HasExpectedStatus(items[index], found->second)) return false;
            }
            return true;
        };
        const bool allSettled = WaitUntil(settled, 45s);
        ExpectTheNeighbourSwitches();
        // Read after the neighbour switched, so that a failure that comes late is seen too.
        const auto rows = Rows();
        for (std::size_t index = 0; index < items.size(); ++index) {
            SCOPED_TRACE(items[index].name);
            const auto found = rows.find(kFirstCaseId + static_cast<std::int32_t>(index));
            if (found == rows.end()) {
                ADD_FAILURE() << "no row";
                continue;
            }
            EXPECT_TRUE(HasExpectedStatus(items[index], found->second)) << found->second.status;
            EXPECT_EQ(found->second.reason.empty(), found->second.status == "YES") << found->second.reason;
            EXPECT_EQ(found->second.widgetType, items[index].rowWidgetType);
        }
        EXPECT_TRUE(allSettled);
    }

    // The neighbour's two pictures have played rows, and it switches once more.
    void ExpectTheNeighbourSwitches() {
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

    // A new run of the player on the same data folder plays the layout, and the neighbour switches
    // in it.
    void ExpectARestartToPlay() {
        const auto before = Rows();
        const std::int64_t lastSwitch = std::max(before.at(101).lastPlayed, before.at(104).lastPlayed);
        player.reset();
        RunEventsFor(200ms);
        player = std::make_unique<RunningPlayer>();
        ASSERT_TRUE(WaitUntil([&] { return player->CurrentLayoutId() == kLayoutId; }, 20s));
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto now = Rows();
                return std::min(now.at(101).lastPlayed, now.at(104).lastPlayed) > lastSwitch;
            },
            20s))
            << "the neighbour did not play again after the restart";
        ExpectTheNeighbourSwitches();
    }
};

TEST_F(BadContentTableTest, StoredMediaOfZeroBytesJunkOrTruncatedIsNeverRecordedAsAPlayOfNothing) {
    ExpectTheRowsWhileTheNeighbourSwitches(MediaCases());
}

TEST_F(BadContentTableTest, AddressesAndTextsThatShowNothingAreRecordedAsNotPlayed) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/gone";
    closed.close();
    ExpectTheRowsWhileTheNeighbourSwitches({
        {"stream without an address", "STREAM_URL", "", "", ""},
        {"stream with junk for an address", "STREAM_URL", "", "::: no stream :::", ""},
        {"stream of junk", "STREAM_URL", "", "", Junk(300000)},
        {"web page that is refused", "URL", "", refused, ""},
        {"feed of junk", "RSS", "", "", Junk(6000)},
        {"feed above what a feed holds", "RSS", "", "", "<rss>" + std::string(5 << 20, ' ') + "</rss>"},
        {"HTML text of junk", "HTML", "", "<p>" + std::string(3 << 20, 'x') + "</p>", "", Expected::Either},
    });
}

TEST_F(BadContentTableTest, BackgroundAudioThatCannotPlayIsRecordedAsNotPlayedAndARestartPlays) {
    ExpectTheRowsWhileTheNeighbourSwitches({
        {"audio of zero bytes", "AUDIO", "mp3", "", ""},
        {"6000 junk bytes labelled mp3", "AUDIO", "mp3", Junk(6000), ""},
        {"6000 junk bytes labelled wav", "AUDIO", "wav", Junk(6000), ""},
        {"300 KB of junk", "AUDIO", "mp3", Junk(300000), ""},
        {"truncated audio", "AUDIO", "wav", FirstHalf(ToneWav(4)), "", Expected::Either},
    });
    ExpectARestartToPlay();
}

// Answers of the social and weather services that cannot be read: junk, nothing, cut-off JSON and
// JSON above what such a service answers.
std::map<std::string, std::string> BadAnswers(const json::Json& readable) {
    const std::string text = readable.dump();
    return {{"junk", Junk(6000)},
            {"empty", ""},
            {"truncated", FirstHalf(text)},
            {"oversized", "[" + std::string(5 << 20, ' ') + text + "]"}};
}

// A service answer that cannot be read is no failure of these renderers: the feeds show their message,
// the weather hides its reading, and the region's played row stays.
TEST_F(BadContentTableTest, SocialAndWeatherAnswersThatCannotBeReadLeaveTheRowsOfTheirRenderers) {
    const auto tweets =
        BadAnswers(json::Json::array({{{"text", "A tweet"}, {"created_at", "Fri Mar 01 10:00:00 +0000 2024"}}}));
    const auto posts = BadAnswers({{"data", json::Json::array({{{"id", "1"}, {"message", "A post"}}})}});
    const auto weather = BadAnswers({{"weather", json::Json::array({{{"main", "Clouds"}}})}, {"name", "Berlin"}});
    std::vector<BadItem> items;
    for (const auto& [name, answer] : tweets)
        items.push_back({"tweets of " + name, "TWITTER", "", name, "", Expected::Played});
    for (const auto& [name, answer] : posts)
        items.push_back({"page posts of " + name, "FACEBOOK", "", name, "", Expected::Played});
    for (const auto& [name, answer] : weather)
        items.push_back({"weather of " + name, "WIDGET", "", "", "", Expected::Played, "WEATHER", "WEATHER"});
    const auto serveBadAnswers = [&](fakecms::CustomerCatalog&) {
        const auto reply = [](const std::string& body) { return fakecms::Reply{200, body, "application/json", {}}; };
        server->Handle("GET", "/twitter/1\\.1/statuses/user_timeline\\.json",
                       [tweets, reply](const fakecms::RecordedRequest& request) {
                           return reply(tweets.at(request.QueryValue("screen_name")));
                       });
        server->Handle("GET", "/graph/([^/]+)/feed", [posts, reply](const fakecms::RecordedRequest& request) {
            return reply(posts.at(request.pathGroups.at(0)));
        });
        // The weather widgets all ask for the same place: each request gets the next bad answer.
        const auto next = std::make_shared<std::atomic<std::size_t>>(0);
        server->Handle("GET", "/weather/data/2\\.5/weather", [weather, reply, next](const fakecms::RecordedRequest&) {
            auto answer = weather.begin();
            std::advance(answer, static_cast<std::ptrdiff_t>((*next)++ % weather.size()));
            return reply(answer->second);
        });
    };
    const auto allAsked = [&] {
        return server->RequestsTo("/twitter/1.1/statuses/user_timeline.json").size() >= tweets.size() &&
               std::ranges::all_of(posts, [&](const auto& post) {
                   return !server->RequestsTo("/graph/" + post.first + "/feed").empty();
               }) &&
               server->RequestsTo("/weather/data/2.5/weather").size() >= weather.size();
    };
    ExpectTheRowsWhileTheNeighbourSwitches(items, serveBadAnswers, allAsked);
}

TEST_F(BadContentTableTest, WidgetsOfAnyTypeAndTheHdmiPlaceholderLeaveTheirRows) {
    ExpectTheRowsWhileTheNeighbourSwitches({
        {"clock", "WIDGET", "", "", "", Expected::Played, "CLOCK", "CLOCK"},
        {"widget of an unknown type", "WIDGET", "", "", "", Expected::Played, "SUNDIAL", "CLOCK"},
        {"calendar in lower case", "WIDGET", "", "", "", Expected::Played, "calendar", "CALENDAR"},
        {"HDMI input", "WIDGET", "", "", "", Expected::NotPlayed, "HDMI-IN", "HDMI-IN"},
    });
}

// The layout's background image and the default background image, both fed the same bad picture.
class BadBackgroundTest : public BadContentTableTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BadBackgroundTest, BackgroundPicturesThatCannotShowLeaveTheLayoutPlayingAndARestartPlays) {
    const std::string picture = BadPictures().at(GetParam());
    ExpectTheRowsWhileTheNeighbourSwitches({}, [&](fakecms::CustomerCatalog& catalog) {
        json::Json& background = catalog.contents.at(106);
        background["mediaSize"] = picture.size();
        background["mediaHex"] = fakecms::Md5Hex(picture);
        catalog.media["106"] = fakecms::ServedFile{picture};
        for (const char* path : {"/customer-images/landscape\\.jpg", "/customer-images/portrait\\.jpg"})
            server->SetReply("GET", path, fakecms::Reply{200, picture, "image/jpeg", {}});
    });
    EXPECT_FALSE(server->RequestsTo("/customer-images/landscape.jpg").empty());
    EXPECT_TRUE(WaitUntil([] { return std::filesystem::exists(LumUtility::LocalFolder() / "Content" / "106"); }, 10s));
    ExpectTheNeighbourSwitches();
    // The stored pictures show again at the next start.
    ExpectARestartToPlay();
}

INSTANTIATE_TEST_SUITE_P(ZeroBytesJunkTruncatedAndBomb, BadBackgroundTest, ::testing::Range<std::size_t>(0, 4));

}  // namespace
}  // namespace lumora::testing
