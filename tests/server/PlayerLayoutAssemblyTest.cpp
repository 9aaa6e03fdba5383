/*
 * Checks how APIHelper turns stored layout and content JSON into a PlayerLayout with its regions,
 * playlist items, audios and background. The fixture writes the files below the local folder of a
 * test context; GetCurrentLayout reads a layout file by id, while CreatePlayerLayout starts from
 * an already parsed LumLayout, and both look up content files by the ids the layout names. Content
 * files therefore have to be stored before a layout is built. AddMediaInfo and GetContentFileName
 * are also tried directly on descriptions made in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/EnumConversions.h"
#include "foundation/LogHelper.h"
#include "foundation/MediaFileName.h"
#include "server/PlayerLayoutAssembly.h"
#include "support/TestAppContext.h"

namespace lumora {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in lumora and outside
// the unnamed namespace. It prints part of the fields: two items that look the same in a failure
// message can still differ in, say, FileExtension or MediaSize.
void PrintTo(const MediaContent& item, std::ostream* out) {
    *out << "{id " << item.ContentId << ", " << ToString(item.ContentType) << ", text "
         << item.ContentText.value_or("<none>") << ", " << item.ContentDuration << " s, stretched "
         << item.IsStretched << "}";
}

namespace {

using json::Json;

// The default arguments describe an item for which no description was found. Fields not set here
// keep their defaults, so comparing with such an item also fails when the assembly fills a field
// it should have left alone.
MediaContent Item(std::int32_t contentId, MediaContentType kind = MediaContentType::Advertisement,
                  std::optional<std::string> text = std::nullopt, std::int32_t duration = 0) {
    MediaContent item;
    item.ContentId = contentId;
    item.ContentType = kind;
    item.ContentText = std::move(text);
    item.ContentDuration = duration;
    return item;
}

// Content stays unset, which lets this stand for regions with no playlist as well as for those
// with an empty one.
PlayerRegion EmptyRegion(std::int32_t regionId, std::int32_t zIndex) {
    PlayerRegion region;
    region.RegionId = regionId;
    region.ZIndex = zIndex;
    return region;
}

class PlayerLayoutAssemblyTest : public ::testing::Test {
protected:
    // This body runs before the members are destroyed, so logging has come to rest while context
    // still exists.
    ~PlayerLayoutAssemblyTest() override { LogHelper::WaitUntilIdle(); }

    // Binary mode keeps the text byte for byte. The temporary stream closes at the end of its
    // statement, so the file is complete before a test reads it.
    void Store(const std::string& folder, const std::string& file, const std::string& text) {
        const auto directory = context.Context().Paths().localFolder / folder;
        std::filesystem::create_directories(directory);
        std::ofstream(directory / file, std::ios::binary) << text;
    }
    // Layouts are looked up by the id in the file name, so layoutId should match the id inside the
    // result.
    void StoreLayout(std::int32_t layoutId, const Json& result) {
        Store("LayoutJson", "Layout_" + std::to_string(layoutId) + ".txt",
              Json{{"result", result}, {"pagination", nullptr}, {"name", "OK"}, {"code", 200}}.dump());
    }
    // The file name is taken from the result itself, so a description passed in here needs a
    // numeric contentId.
    void StoreContent(const Json& result) {
        Store("ContentJson", "Content_" + std::to_string(result["contentId"].get<int>()) + ".txt",
              Json{{"result", result}, {"name", "OK"}, {"code", 200}, {"message", nullptr}}.dump());
    }

    // A layout of three regions listed out of z-order, with background image, audio and a mixed playlist.
    void StoreFixtureLayout() {
        StoreContent({{"contentId", 100}, {"contentType", "IMAGE"}, {"mediaUrl", "https://cdn.example/m/bg.jpg?t=1"}});
        // The song has no default duration and is expected with 60 seconds; the jingle below
        // brings its own 25.
        StoreContent({{"contentId", 200}, {"contentType", "AUDIO"}, {"fileExtension", ".mp3"},
                      {"mediaUrl", "https://cdn.example/m/song.mp3"}});
        StoreContent({{"contentId", 201}, {"contentType", "AUDIO"}, {"defaultDurationInSeconds", 25},
                      {"mediaUrl", "https://cdn.example/m/jingle.mp3"}});
        // The address ends in a slash and so yields an empty file name, which keeps this audio out
        // of the expected list.
        StoreContent({{"contentId", 202}, {"contentType", "AUDIO"}, {"mediaUrl", "https://cdn.example/m/"}});
        // The slash inside the query is deliberate: taking what follows the last slash without
        // first cutting the query would give b instead of clip.mp4.
        StoreContent({{"contentId", 300}, {"contentType", "video"}, {"fileExtension", ".mp4"},
                      {"mediaUrl", "https://cdn.example/v/clip.mp4?sig=a/b"}, {"mediaDimension", "1920x1080"},
                      {"mediaSize", 1073741824LL}});
        StoreContent({{"contentId", 301}, {"contentType", "RSS"}, {"rssUrl", "https://news.example/feed"},
                      {"numberOfItems", 5}, {"autoScrollDurationInSeconds", 8}});

        // The items are listed out of order and one has no order at all. Content 999 has no
        // description file, and its animation id 42 is expected to leave the default animation.
        // The widget entry uses content id 0, so its kind has to come from widgetType.
        const Json playlist = Json::array({
            {{"contentId", 300}, {"order", 3}, {"durationInSeconds", 40}, {"entryAnimationId", 6},
             {"exitAnimationId", 2}, {"displayMode", "STRETCH-TO-FIT"}},
            {{"contentId", 0}, {"order", 1}, {"durationInSeconds", 15}, {"widgetType", "weather"}},
            {{"contentId", 301}, {"durationInSeconds", 20}, {"displayMode", "stretch-to-fit"}},
            {{"contentId", 999}, {"order", 2}, {"entryAnimationId", 42}},
        });
        StoreLayout(21, {{"layoutId", 21},
                         {"layoutType", "SIGNAGE"},
                         {"backgroundColor", "#FF112233"},
                         {"backgroundImageContentId", 100},
                         {"backgroundImageContentVersionId", 1},
                         {"transparencyInPercentage", 25.5},
                         {"audioStartBasedOnLayoutDurationInSeconds", 5},
                         {"isAudioEnabled", true},
                         {"audios", Json::array({{{"contentId", 201}, {"order", 2}},
                                                 {{"contentId", 202}, {"order", 1}},
                                                 {{"contentId", 404}},
                                                 {{"contentId", 200}, {"order", 1}}})},
                         {"aspectRatio", {{"aspectRatio", "16:9"}}},
                         {"totalDurationOfCampaignInSeconds", 3600},
                         {"regions", Json::array({
                                         {{"layoutRegionId", 1},
                                          {"zIndex", 5},
                                          {"topLeftCoordinateXInPercentage", 10.0},
                                          {"topLeftCoordinateYInPercentage", 20.0},
                                          {"widthInPercentage", 50.0},
                                          {"heightInPercentage", 40.0},
                                          {"isAudioEnabled", true},
                                          {"regionTransparencyInPercentage", 30.0},
                                          {"globalRegionContentPlaylistContents", playlist}},
                                         {{"layoutRegionId", 2}, {"widthInPixel", 960}},
                                         {{"layoutRegionId", 3},
                                          {"zIndex", 2},
                                          {"globalRegionContentPlaylistContents", Json::array()}},
                                     })}});
    }

    testing::TestAppContext context;
};

// Goes through GetCurrentLayout, so it covers the sorting of regions that CreatePlayerLayout does
// not do.
TEST_F(PlayerLayoutAssemblyTest, BuildsTheWholeTreeFromTheStoredFiles) {
    StoreFixtureLayout();

    const auto layout = APIHelper::GetCurrentLayout(21);

    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->LayoutId, 21);
    EXPECT_FALSE(layout->IsAdvertisement);
    EXPECT_EQ(layout->BackgroundColor, "#FF112233");
    EXPECT_EQ(layout->BackgroundImage, "bg.jpg");
    EXPECT_EQ(layout->AspectRatio, "16:9");
    EXPECT_TRUE(layout->IsAudioEnabled);
    EXPECT_EQ(layout->AudioStart, 5);
    // The stored layout gives an audio start but no end, and the missing end must stay unset
    // instead of becoming 0.
    EXPECT_EQ(layout->AudioEnd, std::nullopt);
    EXPECT_EQ(layout->DurationInSeconds, 3600);
    EXPECT_EQ(layout->Transparency, 25.5);

    // Audio items keep the kind Advertisement although their descriptions say AUDIO; just the file
    // name, duration and extension are filled in.
    MediaContent song = Item(200, MediaContentType::Advertisement, "song.mp3", 60);
    song.FileExtension = ".mp3";
    const MediaContent jingle = Item(201, MediaContentType::Advertisement, "jingle.mp3", 25);
    // Sorted by order, 200 (1) comes before 201 (2). Content 202 is dropped for its empty file
    // name and 404 because it has no description file.
    EXPECT_EQ(layout->Audios, (std::vector<MediaContent>{song, jingle}));

    ASSERT_TRUE(layout->Regions);
    std::vector<std::int32_t> regionIds;
    for (const auto& region : *layout->Regions) regionIds.push_back(region.RegionId);
    // The z-indexes are 5, missing and 2 in stored order. A missing one counts as 0, so ascending
    // order gives regions 2, 3, 1.
    EXPECT_EQ(regionIds, (std::vector<std::int32_t>{2, 3, 1}));
    // Region 2 was stored with a width of 960 pixels. Equality with an empty region shows that the
    // pixel width is not carried over.
    EXPECT_EQ(layout->Regions->at(0), EmptyRegion(2, 0));
    // An empty playlist array leaves Content unset, the same as a region without the key.
    EXPECT_EQ(layout->Regions->at(1), EmptyRegion(3, 2));

    const PlayerRegion& region = layout->Regions->at(2);
    EXPECT_EQ(region.LeftPosition, 10.0);
    EXPECT_EQ(region.TopPosition, 20.0);
    EXPECT_EQ(region.Width, 50.0);
    EXPECT_EQ(region.Height, 40.0);
    EXPECT_EQ(region.ZIndex, 5);
    EXPECT_TRUE(region.IsAudioEnabled);
    EXPECT_EQ(region.Transparency, 30.0);
    ASSERT_TRUE(region.Content);
    // The duration of 20 comes from the playlist entry, the other values from the description. The
    // lower-case display mode of this entry leaves IsStretched at its default, while the
    // upper-case one of the video sets it.
    MediaContent rss = Item(301, MediaContentType::RSS, "https://news.example/feed", 20);
    rss.NumberOfItems = 5;
    rss.AutoScrollDurationInSeconds = 8;
    MediaContent video = Item(300, MediaContentType::Video, "clip.mp4", 40);
    // The playlist gives animations as numbers: entry id 6 becomes FadeIn and exit id 2 becomes
    // RightToLeft.
    video.EntryAnimation = AnimationType::FadeIn;
    video.ExitAnimation = AnimationType::RightToLeft;
    video.IsStretched = true;
    video.FileExtension = ".mp4";
    video.MediaDimension = "1920x1080";
    video.MediaSize = 1073741824LL;
    // A missing order sorts first, so the feed leads, followed by the widget (1), content 999 (2)
    // and the video (3). An item without a description stays in the playlist as a bare entry,
    // whereas an audio without one is dropped.
    const std::vector<MediaContent> expectedPlaylist{
        rss, Item(0, MediaContentType::WidgetWeather, std::nullopt, 15), Item(999), video};
    EXPECT_EQ(*region.Content, expectedPlaylist);
}

// Called directly, CreatePlayerLayout keeps regions 1, 2, 3 as listed, though their z-indexes
// would give 2, 3, 1. A LumLayout without a result gives no layout.
TEST_F(PlayerLayoutAssemblyTest, CreatePlayerLayoutKeepsTheServersRegionOrder) {
    StoreFixtureLayout();
    const auto stored = Json::parse(std::ifstream(context.Context().Paths().localFolder / "LayoutJson" / "Layout_21.txt"));

    const auto layout = APIHelper::CreatePlayerLayout(stored.get<LumLayout>());

    ASSERT_TRUE(layout && layout->Regions);
    EXPECT_EQ(layout->Regions->at(0).RegionId, 1);
    EXPECT_EQ(layout->Regions->at(2).RegionId, 3);
    EXPECT_EQ(APIHelper::CreatePlayerLayout(LumLayout{}), std::nullopt);
}

// Layout 1 has no file, 2 holds just white space, 3 has a null result, 4 an empty region array and
// 5 no regions key. These count as having no layout and must not throw.
TEST_F(PlayerLayoutAssemblyTest, NoLayoutForMissingBlankEmptyOrRegionlessFiles) {
    Store("LayoutJson", "Layout_2.txt", "  \n");
    Store("LayoutJson", "Layout_3.txt", R"({"result":null,"code":404})");
    StoreLayout(4, {{"layoutId", 4}, {"regions", Json::array()}});
    StoreLayout(5, {{"layoutId", 5}});

    for (const std::int32_t layoutId : {1, 2, 3, 4, 5}) EXPECT_EQ(APIHelper::GetCurrentLayout(layoutId), std::nullopt) << layoutId;

    // The same regionless content passes here with its lists unset, so it is GetCurrentLayout that
    // turns such a layout down.
    const auto regionless = APIHelper::CreatePlayerLayout(Json::parse(R"({"result":{"layoutId":5}})").get<LumLayout>());
    ASSERT_TRUE(regionless);
    EXPECT_EQ(regionless->Regions, std::nullopt);
    EXPECT_EQ(regionless->Audios, std::nullopt);
}

// Broken JSON is treated differently from a blank or missing file: it throws. That holds for a
// content file too, so the unreadable description 61 fails the whole of layout 7 instead of
// leaving a bare playlist item.
TEST_F(PlayerLayoutAssemblyTest, UnreadableStoredFilesFailTheBuild) {
    Store("LayoutJson", "Layout_6.txt", R"({"result":{"layoutId":6,)");
    EXPECT_ANY_THROW(APIHelper::GetCurrentLayout(6));

    Store("ContentJson", "Content_61.txt", "{not json");
    StoreLayout(7, {{"layoutId", 7},
                    {"regions", Json::array({{{"layoutRegionId", 1},
                                              {"globalRegionContentPlaylistContents",
                                               Json::array({{{"contentId", 61}}})}}})}});
    EXPECT_ANY_THROW(APIHelper::GetCurrentLayout(7));
}

TEST_F(PlayerLayoutAssemblyTest, BackgroundImageNeedsBothIdsAndADescription) {
    StoreContent({{"contentId", 100}, {"contentType", "IMAGE"}, {"mediaUrl", "https://cdn.example/bg.png"}});
    // The ids are Json values so that a case can put null under the key.
    struct Case {
        Json contentId;
        Json versionId;
        std::optional<std::string> expected;
    };
    // A version of 0 or null counts as no version, and a content id of 0 as no image. Content 101
    // has both ids but no stored description, so there is no file name to take.
    const Case cases[] = {
        {100, 3, "bg.png"}, {100, 0, std::nullopt}, {100, nullptr, std::nullopt},
        {0, 3, std::nullopt}, {101, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        const Json result = {{"layoutId", 8},
                             {"backgroundImageContentId", c.contentId},
                             {"backgroundImageContentVersionId", c.versionId}};
        const auto layout = APIHelper::CreatePlayerLayout(Json{{"result", result}}.get<LumLayout>());
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->BackgroundImage, c.expected) << result.dump();
    }
}

// Content 50 does have a description with an address. That a widget item still ends up without
// text shows that the widget type decides alone; a missing, empty or blank type falls back to the
// description.
TEST_F(PlayerLayoutAssemblyTest, WidgetTypesAreUpperCasedAndReadNoDescription) {
    StoreContent({{"contentId", 50}, {"contentType", "URL"}, {"url", "https://shop.example"}});
    struct Case {
        std::optional<std::string> widgetType;
        MediaContentType kind;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"weather", MediaContentType::WidgetWeather, std::nullopt},
        {"CALENDAR", MediaContentType::WidgetCalendar, std::nullopt},
        {"hdmi-in", MediaContentType::HDMI, std::nullopt},
        {"advertisement", MediaContentType::Advertisement, std::nullopt},
        {"CLOCK", MediaContentType::WidgetClock, std::nullopt},
        {"digital-clock", MediaContentType::WidgetClock, std::nullopt},
        {std::nullopt, MediaContentType::WebURL, "https://shop.example"},
        {"", MediaContentType::WebURL, "https://shop.example"},
        {" \t", MediaContentType::WebURL, "https://shop.example"},
    };
    for (const auto& c : cases) {
        // A fresh item for each case keeps the text of an earlier one from hiding a mistake. It
        // starts as Advertisement, so for the row with that widget type it is the missing text
        // that tells.
        MediaContent item = Item(50);
        APIHelper::AddMediaInfo(item, c.widgetType, 50);
        EXPECT_EQ(item.ContentType, c.kind) << c.widgetType.value_or("<none>");
        EXPECT_EQ(item.ContentText, c.text) << c.widgetType.value_or("<none>");
    }
}

// The source fields hold different values, so text taken from the wrong one shows up. The html
// field is a decoy: htmlForWindows is the one expected.
TEST(AddMediaInfoTest, EachKindTakesItsOwnText) {
    LayoutContentResult content;
    content.mediaUrl = "https://cdn.example/files/item.bin?v=2";
    content.streamUrl = "rtsp://camera/live";
    content.rssUrl = "https://news.example/rss";
    content.facebookPageId = "shop.page";
    content.twitterHandle = "shop_tweets";
    content.url = "https://shop.example";
    content.docUrl = "https://cdn.example/menu.docx";
    content.pptUrl = "https://cdn.example/deck.pptx";
    content.htmlForWindows = "<p>hi</p>";
    content.html = "<p>not this</p>";
    content.fileExtension = ".bin";
    content.mediaDimension = "640x480";
    content.mediaSize = 1234;
    content.numberOfItems = 3;
    content.autoScrollDurationInSeconds = 7;

    struct Case {
        const char* contentType;
        MediaContentType kind;
        const char* text;
    };
    // Types match in upper, lower or mixed case. The first four take the file name from mediaUrl,
    // while DOC and PPT keep their full address. An unknown type such as EXCEL, or an empty one,
    // ends up as WebHTML.
    const Case cases[] = {
        {"IMAGE", MediaContentType::Image, "item.bin"},
        {"audio", MediaContentType::Audio, "item.bin"},
        {"Video", MediaContentType::Video, "item.bin"},
        {"PDF", MediaContentType::PDF, "item.bin"},
        {"STREAM_URL", MediaContentType::Stream, "rtsp://camera/live"},
        {"RSS", MediaContentType::RSS, "https://news.example/rss"},
        {"FACEBOOK", MediaContentType::Facebook, "shop.page"},
        {"twitter", MediaContentType::Twitter, "shop_tweets"},
        {"URL", MediaContentType::WebURL, "https://shop.example"},
        {"DOC", MediaContentType::Word, "https://cdn.example/menu.docx"},
        {"PPT", MediaContentType::Powerpoint, "https://cdn.example/deck.pptx"},
        {"HTML", MediaContentType::WebHTML, "<p>hi</p>"},
        {"EXCEL", MediaContentType::WebHTML, "<p>hi</p>"},
        {"", MediaContentType::WebHTML, "<p>hi</p>"},
    };
    for (const auto& c : cases) {
        content.contentType = c.contentType;
        // Duration and stretching come from the playlist entry, so they are set beforehand and
        // must survive the call.
        MediaContent item = Item(9, MediaContentType::Advertisement, std::nullopt, 30);
        item.IsStretched = true;
        APIHelper::AddMediaInfo(item, content);
        MediaContent expected = Item(9, c.kind, c.text, 30);
        expected.IsStretched = true;
        expected.FileExtension = ".bin";
        expected.MediaDimension = "640x480";
        expected.MediaSize = 1234;
        expected.NumberOfItems = 3;
        expected.AutoScrollDurationInSeconds = 7;
        EXPECT_EQ(item, expected) << c.contentType;
    }
}

// An unset type differs from an empty one: the empty type becomes WebHTML, while the unset one
// leaves the item alone, down to its file extension.
TEST(AddMediaInfoTest, ADescriptionWithoutContentTypeChangesNothing) {
    LayoutContentResult content;
    content.mediaUrl = "https://cdn.example/a.jpg";
    content.fileExtension = ".jpg";
    const MediaContent before = Item(4, MediaContentType::Image, "old.jpg", 10);
    MediaContent item = before;

    APIHelper::AddMediaInfo(item, content);

    EXPECT_EQ(item, before);
}

// Surrounding blanks go first, then the query or fragment, and then the part after the last slash
// is taken: a?b/c gives a. An address ending in a slash gives an empty name, which is distinct
// from no name at all for a blank or missing address.
TEST(GetContentFileNameTest, LastPathSegmentBeforeTheQueryOrFragmentAsTheDownloadStoresIt) {
    struct Case {
        std::optional<std::string> mediaUrl;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"https://cdn.example/v/clip.mp4?sig=a/b.mp4", "clip.mp4"},
        {"https://cdn.example/v/", ""},
        {"clip.mp4", "clip.mp4"},
        {"https://cdn.example/a?b/c", "a"},
        {"https://cdn.example/v/101#t=5", "101"},
        {"https://cdn.example/v/101#x?y", "101"},
        {" https://cdn.example/v/101 ", "101"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        LayoutContentResult content;
        content.mediaUrl = c.mediaUrl;
        EXPECT_EQ(APIHelper::GetContentFileName(content), c.expected) << c.mediaUrl.value_or("<none>");
        // The name the player looks for has to equal the name the download uses, or a stored file
        // would not be found.
        if (c.expected) EXPECT_EQ(LumUtility::MediaFileName(*c.mediaUrl), *c.expected);
    }
}

TEST_F(PlayerLayoutAssemblyTest, AdvertisementLayoutTypeIsExact) {
    // The region is there for the GetCurrentLayout call below, which gives no layout when there
    // are no regions.
    StoreLayout(31, {{"layoutId", 31}, {"layoutType", "ADVERTISEMENT"}, {"regions", Json::array({{{"layoutRegionId", 1}}})}});
    StoreLayout(32, {{"layoutId", 32}, {"layoutType", "advertisement"}});
    Store("LayoutJson", "Layout_33.txt", "{broken");
    Store("LayoutJson", "Layout_34.txt", R"({"result":null})");

    EXPECT_TRUE(APIHelper::IsAdLayout(31));
    // Layout 33 is broken JSON, on which GetCurrentLayout would throw, but IsAdLayout answers
    // false. The same goes for a type in lower case, a null result and the missing file 35.
    for (const std::int32_t layoutId : {32, 33, 34, 35}) EXPECT_FALSE(APIHelper::IsAdLayout(layoutId)) << layoutId;
    const auto layout = APIHelper::GetCurrentLayout(31);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->IsAdvertisement);
}

TEST_F(PlayerLayoutAssemblyTest, ReadLayoutContentGivesTheStoredResult) {
    StoreContent({{"contentId", 70}, {"contentType", "PDF"}, {"name", "Menu"}});
    Store("ContentJson", "Content_71.txt", R"({"result":null,"code":500})");
    Store("ContentJson", "Content_72.txt", "");

    const auto content = APIHelper::ReadLayoutContent(70);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->name, "Menu");
    // A null result, an empty file and a missing file all read as no content.
    for (const std::int32_t contentId : {71, 72, 73}) EXPECT_EQ(APIHelper::ReadLayoutContent(contentId), std::nullopt);
}

}  // namespace
}  // namespace lumora
