/*
 * Models the server's layout answers as plain structs that are read from and written to JSON
 * through the macros of JsonRecord.h. A schedule entry carries a layoutId, a layout holds regions,
 * and a region's playlist holds contentId values, the key that a content description carries too.
 * Types are defined from the inside out, since a struct holds the ones above it by value. Reading
 * descends through ReadField, and an error in a strict field climbs through each enclosing strict
 * field until the whole answer fails.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/JsonRecord.h"

// The server's layout schedule, layouts and content descriptions, as received and as stored in
// "Schedule.txt", "Layout_{0}.txt" and "Content_{0}.txt". Member names are the JSON keys; a text or a
// record that the server may send as null is optional, and envelope keys the player never reads are
// kept as untyped JSON.
//
// Every field the player reads is strict: a value of the wrong type there makes the whole answer
// unreadable, so the stored files stay as they were. Descriptive fields the player never reads (names
// of planograms and regions, pixel sizes, tags, locations, authors, thumbnails) stay lenient.
namespace lumora {

// A missing or null planogramId or layoutId leaves 0 without an error: strictness concerns the
// type of a value that is present, not its presence. The optional members keep "not sent" apart
// from a real zero or an empty text.
struct ScheduledLayout {
    std::int32_t planogramId = 0;
    std::optional<std::string> planogramName;
    std::int32_t layoutId = 0;
    std::optional<std::string> startDateTime;
    std::optional<std::string> endDateTime;
    // Held in 64 bits, so 3000000000 fits here, while the same number in layoutId is out of range
    // and fails the record.
    std::optional<std::int64_t> offsetInSeconds;
};
// The compiler does not check these strings against the struct: after a member is renamed, a stale
// name here silently makes its field lenient. A member left out of LUM_JSON_RECORD is neither read
// nor written.
LUM_JSON_STRICT_FIELDS(ScheduledLayout, "planogramId", "layoutId", "startDateTime", "endDateTime", "offsetInSeconds")
LUM_JSON_RECORD(ScheduledLayout, planogramId, planogramName, layoutId, startDateTime, endDateTime, offsetInSeconds)

struct LayoutScheduleResult {
    std::int32_t deviceId = 0;
    std::optional<std::vector<ScheduledLayout>> layouts;
    std::optional<std::string> startDateTime;
    std::optional<std::string> endDateTime;
};
// Only layouts is strict, so a wrong-typed deviceId or outer startDateTime is logged and left at
// its default, though the same date key inside a ScheduledLayout fails the read.
LUM_JSON_STRICT_FIELDS(LayoutScheduleResult, "layouts")
LUM_JSON_RECORD(LayoutScheduleResult, deviceId, layouts, startDateTime, endDateTime)

struct LumLayoutSchedule {
    std::optional<LayoutScheduleResult> result;
    // The untyped members take a value of any JSON type and start as null, so a key missing from
    // the answer is written back as null.
    json::Json pagination;
    json::Json name;
    json::Json code;
    json::Json message;
};
// A result that is no object, say "result": "none", fails too: LayoutScheduleResult has a strict
// field, and ReadField throws for such a field when the record is not an object. A null result
// just leaves the optional empty.
LUM_JSON_STRICT_FIELDS(LumLayoutSchedule, "result")
LUM_JSON_RECORD(LumLayoutSchedule, result, pagination, name, code, message)

struct LayoutLocation {
    std::optional<std::int32_t> locationId;
    std::optional<std::string> locationName;
};
// Without a strict list the generic IsStrictField answers false for each key. An array element
// that is no object, such as 5, therefore reads as a record with both members empty.
LUM_JSON_RECORD(LayoutLocation, locationId, locationName)

struct LayoutTag {
    std::optional<std::string> layoutTag;
};
LUM_JSON_RECORD(LayoutTag, layoutTag)

struct AssociatedWithCampaignString {
    std::optional<std::int32_t> layoutStringId;
    std::optional<std::string> layoutStringName;
};
LUM_JSON_RECORD(AssociatedWithCampaignString, layoutStringId, layoutStringName)

// One playlist entry of a region.
struct GlobalRegionContentPlaylistContent {
    std::int32_t contentId = 0;
    std::optional<std::int32_t> contentVersionId;
    std::optional<std::int32_t> order;
    std::optional<std::int32_t> durationInSeconds;
    std::optional<double> transparencyInPercentage;
    // The animation ids stay raw numbers, in the type AnimationTypeFromId takes. An unknown number
    // therefore does not fail the read and becomes NA there, while a text in its place does fail
    // it.
    std::optional<std::int32_t> entryAnimationId;
    std::optional<std::int32_t> exitAnimationId;
    std::optional<std::string> displayMode;
    std::optional<std::string> widgetType;
};
// One entry with "order": "2" makes the whole layout unreadable: the error passes from the
// playlist through regions to result, each of them strict in its own record.
LUM_JSON_STRICT_FIELDS(GlobalRegionContentPlaylistContent, "contentId", "contentVersionId", "order", "durationInSeconds", "transparencyInPercentage", "entryAnimationId", "exitAnimationId", "displayMode", "widgetType")
LUM_JSON_RECORD(GlobalRegionContentPlaylistContent, contentId, contentVersionId, order, durationInSeconds,
                transparencyInPercentage, entryAnimationId, exitAnimationId, displayMode, widgetType)

// One rectangle of a layout, placed in percent of the layout area.
struct Region {
    std::int32_t layoutRegionId = 0;
    std::optional<std::string> layoutRegionName;
    std::optional<double> regionTransparencyInPercentage;
    // Empty, false and true are three distinct states. The library does not accept the number 1 as
    // a boolean, so it fails the read.
    std::optional<bool> isAudioEnabled;
    std::optional<std::int32_t> zIndex;
    // A double takes both 50 and 33.3. The percentages are strict and the pixel sizes are not:
    // "widthInPixel": "640" is logged and left empty, whereas "widthInPercentage": "50" fails the
    // layout.
    std::optional<double> widthInPercentage;
    std::optional<std::int32_t> widthInPixel;
    std::optional<double> heightInPercentage;
    std::optional<std::int32_t> heightInPixel;
    std::optional<double> topLeftCoordinateXInPercentage;
    std::optional<std::int32_t> topLeftCoordinateXInPixel;
    std::optional<double> topLeftCoordinateYInPercentage;
    std::optional<std::int32_t> topLeftCoordinateYInPixel;
    std::optional<std::vector<LayoutLocation>> locations;
    std::optional<std::int32_t> status;
    std::optional<std::vector<GlobalRegionContentPlaylistContent>> globalRegionContentPlaylistContents;
};
LUM_JSON_STRICT_FIELDS(Region, "layoutRegionId", "regionTransparencyInPercentage", "isAudioEnabled", "zIndex", "widthInPercentage", "heightInPercentage", "topLeftCoordinateXInPercentage", "topLeftCoordinateYInPercentage", "globalRegionContentPlaylistContents")
LUM_JSON_RECORD(Region, layoutRegionId, layoutRegionName, regionTransparencyInPercentage, isAudioEnabled, zIndex,
                widthInPercentage, widthInPixel, heightInPercentage, heightInPixel, topLeftCoordinateXInPercentage,
                topLeftCoordinateXInPixel, topLeftCoordinateYInPercentage, topLeftCoordinateYInPixel, locations,
                status, globalRegionContentPlaylistContents)

// One background-audio entry of a layout.
struct Audio {
    std::int32_t contentId = 0;
    std::optional<std::int32_t> contentVersionId;
    std::optional<std::int32_t> order;
};
LUM_JSON_STRICT_FIELDS(Audio, "contentId", "contentVersionId", "order")
LUM_JSON_RECORD(Audio, contentId, contentVersionId, order)

struct AspectRatio {
    std::optional<std::int32_t> aspectRatioId;
    std::optional<std::string> aspectRatio;
    std::optional<std::int32_t> status;
    std::optional<std::int32_t> defaultWidthInPixel;
    std::optional<std::int32_t> defaultHeightInPixel;
};
// The key exists on two levels, as an object in the layout and as a text inside that object. A
// layout that sends "aspectRatio": "16:9" directly fails, because this strict field cannot be read
// from a text.
LUM_JSON_STRICT_FIELDS(AspectRatio, "aspectRatio")
LUM_JSON_RECORD(AspectRatio, aspectRatioId, aspectRatio, status, defaultWidthInPixel, defaultHeightInPixel)

struct LayoutResult {
    std::int32_t layoutId = 0;
    std::optional<std::string> layoutType;
    std::optional<std::vector<Region>> regions;
    std::optional<std::vector<LayoutTag>> layoutTags;
    json::Json templateId;
    std::optional<std::string> layoutName;
    json::Json layoutDescription;
    std::optional<std::string> backgroundColor;
    std::optional<std::int32_t> backgroundImageContentId;
    std::optional<std::int32_t> backgroundImageContentVersionId;
    std::optional<double> transparencyInPercentage;
    std::optional<std::int32_t> audioStartBasedOnLayoutDurationInSeconds;
    std::optional<std::int32_t> audioEndBasedOnLayoutDurationInSeconds;
    std::optional<bool> isAudioEnabled;
    std::optional<std::vector<Audio>> audios;
    std::optional<std::string> state;
    std::optional<std::int32_t> status;
    std::optional<AspectRatio> aspectRatio;
    std::optional<std::int32_t> totalDurationOfCampaignInSeconds;
    std::optional<std::vector<AssociatedWithCampaignString>> associatedWithCampaignStrings;
    std::optional<std::int32_t> createdByUserId;
    std::optional<std::string> createdByFullName;
};
// Errors inside regions, audios and aspectRatio reach the layout and fail it, because those names
// are listed. The lists layoutTags and associatedWithCampaignStrings are not, so a wrong type
// there costs only that list and a log line.
LUM_JSON_STRICT_FIELDS(LayoutResult, "layoutId", "layoutType", "regions", "backgroundColor", "backgroundImageContentId", "backgroundImageContentVersionId", "transparencyInPercentage", "audioStartBasedOnLayoutDurationInSeconds", "audioEndBasedOnLayoutDurationInSeconds", "isAudioEnabled", "audios", "aspectRatio", "totalDurationOfCampaignInSeconds")
LUM_JSON_RECORD(LayoutResult, layoutId, layoutType, regions, layoutTags, templateId, layoutName, layoutDescription,
                backgroundColor, backgroundImageContentId, backgroundImageContentVersionId, transparencyInPercentage,
                audioStartBasedOnLayoutDurationInSeconds, audioEndBasedOnLayoutDurationInSeconds, isAudioEnabled,
                audios, state, status, aspectRatio, totalDurationOfCampaignInSeconds, associatedWithCampaignStrings,
                createdByUserId, createdByFullName)

struct LumLayout {
    std::optional<LayoutResult> result;
    json::Json pagination;
    json::Json name;
    json::Json code;
    json::Json message;
};
LUM_JSON_STRICT_FIELDS(LumLayout, "result")
LUM_JSON_RECORD(LumLayout, result, pagination, name, code, message)

struct Tag {
    std::optional<std::string> contentTag;
};
LUM_JSON_RECORD(Tag, contentTag)

// The description of one content item.
struct LayoutContentResult {
    std::int32_t contentId = 0;
    std::optional<std::string> fileExtension;
    std::optional<std::int32_t> contentVersion;
    // Stays optional because MediaContentTypeFromContentType treats the cases differently: no text
    // gives Advertisement, an unknown text gives HTML.
    std::optional<std::string> contentType;
    std::optional<std::int32_t> defaultDurationInSeconds;
    std::optional<std::int32_t> numberOfItems;
    std::optional<std::int32_t> autoScrollDurationInSeconds;
    std::optional<std::string> access;
    std::optional<std::string> displayMode;
    std::optional<std::string> name;
    std::optional<std::string> contentDescription;
    std::optional<std::string> thumbnailUrl;
    std::optional<std::vector<Tag>> tags;
    std::optional<std::int32_t> createdBy;
    std::optional<std::string> createdByFullName;
    std::optional<std::string> videoUrl;
    std::optional<std::string> imageUrl;
    std::optional<std::string> rssUrl;
    std::optional<std::string> html;
    std::optional<std::string> htmlForWindows;
    std::optional<std::string> audioUrl;
    std::optional<std::string> facebookPageId;
    std::optional<std::string> twitterHandle;
    std::optional<std::string> url;
    std::optional<std::string> pdfUrl;
    std::optional<std::string> pptUrl;
    std::optional<std::string> docUrl;
    std::optional<std::string> mediaUrl;
    std::optional<std::string> streamUrl;
    std::optional<std::string> mediaDimension;
    // Held in 64 bits because the field is strict: in 32 bits, a value above 2147483647 would make
    // the whole description unreadable.
    std::optional<std::int64_t> mediaSize;
    std::optional<std::string> mediaHex;
};
// The texts videoUrl, imageUrl, audioUrl and pdfUrl are lenient, while mediaUrl is strict. Code
// that starts to rely on one of those four needs its name added here, or a wrong type will look
// like a missing value.
LUM_JSON_STRICT_FIELDS(LayoutContentResult, "contentId", "fileExtension", "contentVersion", "contentType", "defaultDurationInSeconds", "numberOfItems", "autoScrollDurationInSeconds", "displayMode", "name", "rssUrl", "html", "htmlForWindows", "facebookPageId", "twitterHandle", "url", "pptUrl", "docUrl", "mediaUrl", "streamUrl", "mediaDimension", "mediaSize", "mediaHex")
LUM_JSON_RECORD(LayoutContentResult, contentId, fileExtension, contentVersion, contentType, defaultDurationInSeconds,
                numberOfItems, autoScrollDurationInSeconds, access, displayMode, name, contentDescription,
                thumbnailUrl, tags, createdBy, createdByFullName, videoUrl, imageUrl, rssUrl, html, htmlForWindows,
                audioUrl, facebookPageId, twitterHandle, url, pdfUrl, pptUrl, docUrl, mediaUrl, streamUrl,
                mediaDimension, mediaSize, mediaHex)

// The content response; it also travels on the event hub when a description changes during play.
struct LumLayoutContent {
    std::optional<LayoutContentResult> result;
    json::Json name;
    json::Json code;
    json::Json message;
};
// Unlike the schedule and layout envelopes, this one has no pagination member, so such a key is
// skipped on reading and lost when the record is written again.
LUM_JSON_STRICT_FIELDS(LumLayoutContent, "result")
LUM_JSON_RECORD(LumLayoutContent, result, name, code, message)

}  // namespace lumora
