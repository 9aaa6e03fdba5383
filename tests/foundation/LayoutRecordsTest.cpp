/*
 * Pins how schedules, layouts, content descriptions and the large-content list are read from JSON
 * and written back. Three small templates do the conversions, and the tests compare either single
 * fields or the complete written text. The central distinction is between strict fields, where a
 * wrong type throws and rejects the whole answer, and descriptive fields, where it just leaves the
 * default. The rest covers absent and unknown keys, integer limits and exact round trips.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/LargeContent.h"
#include "foundation/LayoutRecords.h"

namespace lumora {
namespace {

using json::Json;

// Parses and converts in one step. Malformed text throws a parse error and a strict field of the
// wrong type throws a type error, so callers can tell a broken literal from a refused value.
template <typename Record>
Record Read(const std::string& text) {
    return Json::parse(text).get<Record>();
}

// dump without arguments writes compact text with no spaces, which lets the tests compare it
// directly with a stored string.
template <typename Record>
std::string Written(const Record& record) {
    return Json(record).dump();
}

// Collects the keys of a value-initialised record in written order. It depends on empty fields
// being written as null and on Json keeping insertion order.
template <typename Record>
std::vector<std::string> WrittenKeys() {
    const Json written = Record{};
    std::vector<std::string> keys;
    for (const auto& item : written.items()) keys.push_back(item.key());
    return keys;
}

// The vectors are compared as wholes, so a changed order fails just as a missing key does. The
// exact round-trip tests below rely on this same order.
TEST(LayoutRecordsTest, EveryKeyIsWrittenInDeclarationOrderNullsIncluded) {
    EXPECT_EQ(WrittenKeys<LumLayout>(), (std::vector<std::string>{"result", "pagination", "name", "code", "message"}));
    EXPECT_EQ(WrittenKeys<LumLayoutContent>(), (std::vector<std::string>{"result", "name", "code", "message"}));
    EXPECT_EQ(WrittenKeys<ScheduledLayout>(),
              (std::vector<std::string>{"planogramId", "planogramName", "layoutId", "startDateTime", "endDateTime",
                                        "offsetInSeconds"}));
    EXPECT_EQ(WrittenKeys<LayoutResult>(),
              (std::vector<std::string>{"layoutId",
                                        "layoutType",
                                        "regions",
                                        "layoutTags",
                                        "templateId",
                                        "layoutName",
                                        "layoutDescription",
                                        "backgroundColor",
                                        "backgroundImageContentId",
                                        "backgroundImageContentVersionId",
                                        "transparencyInPercentage",
                                        "audioStartBasedOnLayoutDurationInSeconds",
                                        "audioEndBasedOnLayoutDurationInSeconds",
                                        "isAudioEnabled",
                                        "audios",
                                        "state",
                                        "status",
                                        "aspectRatio",
                                        "totalDurationOfCampaignInSeconds",
                                        "associatedWithCampaignStrings",
                                        "createdByUserId",
                                        "createdByFullName"}));
    EXPECT_EQ(WrittenKeys<Region>(),
              (std::vector<std::string>{"layoutRegionId", "layoutRegionName", "regionTransparencyInPercentage",
                                        "isAudioEnabled", "zIndex", "widthInPercentage", "widthInPixel",
                                        "heightInPercentage", "heightInPixel", "topLeftCoordinateXInPercentage",
                                        "topLeftCoordinateXInPixel", "topLeftCoordinateYInPercentage",
                                        "topLeftCoordinateYInPixel", "locations", "status",
                                        "globalRegionContentPlaylistContents"}));
    EXPECT_EQ(WrittenKeys<LayoutContentResult>(),
              (std::vector<std::string>{"contentId",      "fileExtension",
                                        "contentVersion", "contentType",
                                        "defaultDurationInSeconds", "numberOfItems",
                                        "autoScrollDurationInSeconds", "access",
                                        "displayMode",    "name",
                                        "contentDescription", "thumbnailUrl",
                                        "tags",           "createdBy",
                                        "createdByFullName", "videoUrl",
                                        "imageUrl",       "rssUrl",
                                        "html",           "htmlForWindows",
                                        "audioUrl",       "facebookPageId",
                                        "twitterHandle",  "url",
                                        "pdfUrl",         "pptUrl",
                                        "docUrl",         "mediaUrl",
                                        "streamUrl",      "mediaDimension",
                                        "mediaSize",      "mediaHex"}));
    // The full text is compared to show the defaults too: contentId is a plain number and writes
    // 0, while the other fields are written as null.
    EXPECT_EQ(Written(GlobalRegionContentPlaylistContent{}),
              R"({"contentId":0,"contentVersionId":null,"order":null,"durationInSeconds":null,)"
              R"("transparencyInPercentage":null,"entryAnimationId":null,"exitAnimationId":null,)"
              R"("displayMode":null,"widgetType":null})");
}

// The comparison is made on text, so the literal must list its keys in the order the records write
// them, contain no spaces and spell out each null.
TEST(LayoutRecordsTest, StoredScheduleSurvivesARoundTripUnchanged) {
    const std::string stored =
        R"({"result":{"deviceId":42,"layouts":[)"
        R"({"planogramId":3,"planogramName":"Morning","layoutId":11,"startDateTime":"2024-05-01 08:00:00",)"
        R"("endDateTime":"2024-05-01 12:00:00","offsetInSeconds":30},)"
        R"({"planogramId":4,"planogramName":null,"layoutId":12,"startDateTime":"2024-05-01 12:00:00",)"
        R"("endDateTime":"2024-05-01 18:00:00","offsetInSeconds":null}],)"
        R"("startDateTime":"2024-04-30","endDateTime":"2024-05-30"},)"
        R"("pagination":{"page":1,"size":[20]},"name":"OK","code":200,"message":null})";

    const auto schedule = Read<LumLayoutSchedule>(stored);

    // Also shows that pagination is passed through untouched, including the array under "size".
    EXPECT_EQ(Written(schedule), stored);
    ASSERT_TRUE(schedule.result && schedule.result->layouts);
    EXPECT_EQ(schedule.result->layouts->at(0).offsetInSeconds, 30);
    // A null offset stays empty and is not turned into 0, so "no offset" and "offset of zero"
    // remain different.
    EXPECT_EQ(schedule.result->layouts->at(1).offsetInSeconds, std::nullopt);
}

// The code of this envelope may be text, a number, null or an object, and has to come back in the
// same form. Reading it as an integer would break three of the four cases.
TEST(LayoutRecordsTest, EnvelopeKeysAreKeptAsTheyCame) {
    for (const std::string code : {R"("E-17")", "401", "null", R"({"inner":[1,true]})"}) {
        // Splices the raw JSON fragment into the envelope; for 401 the text contains "code":401
        // without quotes.
        const std::string stored = R"({"result":null,"name":null,"code":)" + code + R"(,"message":"x"})";
        EXPECT_EQ(Written(Read<LumLayoutContent>(stored)), stored) << code;
    }
}

// Reading tolerates missing keys, yet writing adds them all as null, so a short answer becomes
// longer after one pass. This is why the exact round trip above starts from text that already has
// its nulls.
TEST(LayoutRecordsTest, AbsentKeysTakeTheirDefaultsAndAreWrittenAsNull) {
    const auto layout = Read<LumLayout>(R"({"result":{"layoutId":7,"regions":[{"layoutRegionId":2}]}})");

    ASSERT_TRUE(layout.result && layout.result->regions);
    const Region& region = layout.result->regions->front();
    EXPECT_EQ(region.layoutRegionId, 2);
    EXPECT_EQ(region.zIndex, std::nullopt);
    // A missing list is an empty optional and not an empty vector, so callers have to check it
    // before iterating.
    EXPECT_EQ(region.globalRegionContentPlaylistContents, std::nullopt);
    EXPECT_EQ(layout.result->audios, std::nullopt);
    EXPECT_EQ(layout.result->aspectRatio, std::nullopt);
    // On a const Json, operator[] does not insert a missing key and requires it to exist, so these
    // lookups depend on null fields being written.
    const Json written = Json(layout);
    EXPECT_TRUE(written["pagination"].is_null());
    EXPECT_TRUE(written["result"]["backgroundColor"].is_null());
    EXPECT_TRUE(written["result"]["regions"][0]["topLeftCoordinateYInPixel"].is_null());
}

// Mixes undeclared keys with wrong-typed descriptive values at several depths. One bad value must
// cost no more than its own field: layoutRegionName is lost while layoutRegionId beside it is
// still read.
TEST(LayoutRecordsTest, UnknownKeysAreDroppedAndWrongTypedDescriptiveValuesLeaveTheDefault) {
    const auto layout = Read<LumLayout>(
        R"({"result":{"layoutId":7,"layoutType":"ADVERTISEMENT","futureField":{"a":1},"layoutName":5,)"
        R"("regions":[{"layoutRegionId":4,"layoutRegionName":[1],"widthInPixel":"wide","widthInPercentage":50.5,)"
        R"("depthInPixel":3,"globalRegionContentPlaylistContents":[{"contentId":9,"order":2}]}],)"
        R"("aspectRatio":{"aspectRatio":"16:9","status":"on","extra":true},"createdByFullName":false},"extra":1})");

    ASSERT_TRUE(layout.result);
    const LayoutResult& result = *layout.result;
    EXPECT_EQ(result.layoutId, 7);
    EXPECT_EQ(result.layoutType, "ADVERTISEMENT");
    EXPECT_EQ(result.layoutName, std::nullopt);
    EXPECT_EQ(result.createdByFullName, std::nullopt);
    ASSERT_TRUE(result.aspectRatio);
    EXPECT_EQ(result.aspectRatio->aspectRatio, "16:9");
    // The text "on" is refused here, but the aspectRatio next to it in the same object is kept.
    EXPECT_EQ(result.aspectRatio->status, std::nullopt);
    ASSERT_TRUE(result.regions);
    const Region& region = result.regions->front();
    EXPECT_EQ(region.layoutRegionId, 4);
    EXPECT_EQ(region.layoutRegionName, std::nullopt);
    EXPECT_EQ(region.widthInPixel, std::nullopt);
    // The width in percent is a fraction and must not be cut to 50; the pixel width "wide" in the
    // same region is dropped separately.
    EXPECT_EQ(region.widthInPercentage, 50.5);
    ASSERT_TRUE(region.globalRegionContentPlaylistContents);
    const auto& entry = region.globalRegionContentPlaylistContents->front();
    EXPECT_EQ(entry.contentId, 9);
    EXPECT_EQ(entry.order, 2);

    // Searches the written text so that a key at any depth is found. The quotes in "extra" limit
    // the match to the key itself, which occurs both at the top level and inside aspectRatio.
    const std::string written = Written(layout);
    for (const char* dropped : {"futureField", "depthInPixel", "\"extra\""})
        EXPECT_EQ(written.find(dropped), std::string::npos) << dropped;
}

// The counterpart of the previous test: for these fields a default would hide a bad answer, so the
// exception has to travel from the nested record out through the whole read.
TEST(LayoutRecordsTest, AWrongTypedValueThatThePlayerReadsMakesTheWholeAnswerUnreadable) {
    // The read is stored as a callable so that it throws inside EXPECT_THROW and not while the
    // table is being built. It also lets rows use different record types.
    struct Case {
        const char* name;
        std::function<void()> read;
    };
    // In the first row a valid entry with layout id 11 comes before the bad one, which shows that
    // the good part of a list is not returned on its own.
    const std::vector<Case> cases{
        {"schedule entry layout id",
         [] { Read<LumLayoutSchedule>(R"({"result":{"layouts":[{"layoutId":11},{"layoutId":"six-oh-one"}]}})"); }},
        {"schedule entry end", [] { Read<LumLayoutSchedule>(R"({"result":{"layouts":[{"endDateTime":20260302}]}})"); }},
        {"schedule layout list", [] { Read<LumLayoutSchedule>(R"({"result":{"layouts":{"layoutId":11}}})"); }},
        {"schedule result", [] { Read<LumLayoutSchedule>(R"({"result":"none"})"); }},
        {"layout id", [] { Read<LumLayout>(R"({"result":{"layoutId":"seven"}})"); }},
        {"region z-index", [] { Read<LumLayout>(R"({"result":{"regions":[{"zIndex":"top"}]}})"); }},
        {"playlist display mode",
         [] { Read<LumLayout>(R"({"result":{"regions":[{"globalRegionContentPlaylistContents":[{"displayMode":7}]}]}})"); }},
        {"layout audio flag", [] { Read<LumLayout>(R"({"result":{"isAudioEnabled":"yes"}})"); }},
        {"audio content id", [] { Read<LumLayout>(R"({"result":{"audios":[{"contentId":"x"}]}})"); }},
        {"content media size", [] { Read<LumLayoutContent>(R"({"result":{"contentId":5,"mediaSize":"big"}})"); }},
        {"content media address", [] { Read<LumLayoutContent>(R"({"result":{"mediaUrl":{"href":"x"}}})"); }},
    };
    // The exact exception type matters: a typing mistake in a literal would raise a parse error
    // and fail the check instead of passing it.
    for (const auto& c : cases) EXPECT_THROW(c.read(), nlohmann::json::type_error) << c.name;
}

// Plain narrowing would turn these numbers into believable ids, so a value outside the field's
// range counts as a wrong type.
TEST(LayoutRecordsTest, AnIntegerThatDoesNotFitItsFieldIsNeverWrapped) {
    // Cut to 32 bits, 4294967307 (2^32 + 11) would become 11, -2147483649 would become 2147483647,
    // and 18446744073709551615 would become -1. The last row reaches the field as a floating-point
    // number that is too large for it.
    const char* unreadable[] = {
        R"({"result":{"layouts":[{"layoutId":4294967307}]}})",
        R"({"result":{"layouts":[{"layoutId":-2147483649}]}})",
        R"({"result":{"layouts":[{"offsetInSeconds":18446744073709551615}]}})",
        R"({"result":{"layouts":[{"planogramId":1e12}]}})",
    };
    for (const char* text : unreadable) EXPECT_THROW(Read<LumLayoutSchedule>(text), nlohmann::json::type_error) << text;

    // The largest and smallest 32-bit values must still be accepted, so the range check has to
    // include both ends.
    const auto edges =
        Read<LumLayoutSchedule>(R"({"result":{"layouts":[{"layoutId":2147483647,"offsetInSeconds":-2147483648}]}})");
    EXPECT_EQ(edges.result->layouts->front().layoutId, 2147483647);
    EXPECT_EQ(edges.result->layouts->front().offsetInSeconds, -2147483648);
    // mediaSize is a 64-bit field, and this value is 2^63, one more than it can hold.
    EXPECT_THROW(Read<LumLayoutContent>(R"({"result":{"mediaSize":9223372036854775808}})"), nlohmann::json::type_error);

    // A descriptive field takes it as a wrong-typed value: its default.
    const auto layout = Read<LumLayout>(R"({"result":{"layoutId":7,"regions":[{"widthInPixel":4294967297}]}})");
    // 4294967297 is 2^32 + 1 and would wrap to a width of 1. Since the width is descriptive, the
    // layout is still read and just this field stays empty.
    EXPECT_EQ(layout.result->regions->front().widthInPixel, std::nullopt);
}

// Reads a content description with values that are easily damaged, such as an address with a query
// part and a size beyond 32 bits.
TEST(LayoutRecordsTest, ContentDescriptionKeepsItsValues) {
    const auto content = Read<LumLayoutContent>(
        R"({"result":{"contentId":77,"contentType":"video","mediaUrl":"https://cdn/x/clip.mp4?sig=1",)"
        R"("mediaSize":5000000000,"tags":[{"contentTag":"promo"}],"mediaHex":"ab12"}})");

    ASSERT_TRUE(content.result);
    EXPECT_EQ(content.result->contentId, 77);
    // 5000000000 is above 4294967295, so even an unsigned 32-bit field would lose part of it.
    EXPECT_EQ(content.result->mediaSize, 5000000000LL);
    ASSERT_TRUE(content.result->tags);
    EXPECT_EQ(content.result->tags->front().contentTag, "promo");
    // Takes the record through writing and a second read, so the value has to survive both
    // directions.
    EXPECT_EQ(Read<LumLayoutContent>(Written(content)).result->mediaHex, "ab12");
}

// These keys begin with a capital letter, unlike those of the other records in these tests, and
// the stored text depends on that spelling.
TEST(LayoutRecordsTest, LargeContentListUsesThePropertyNames) {
    const std::string stored = R"([{"ContentId":5,"LayoutIds":[1,2]},{"ContentId":6,"LayoutIds":[]}])";
    const auto list = Json::parse(stored).get<std::vector<LargeContent>>();

    // The second entry has no layouts; its list stays an empty array and must not become null when
    // written.
    EXPECT_EQ(list, (std::vector<LargeContent>{{5, {1, 2}}, {6, {}}}));
    EXPECT_EQ(Json(list).dump(), stored);
}

}  // namespace
}  // namespace lumora
