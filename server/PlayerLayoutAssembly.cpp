/*
 * Builds the player's model of a layout from stored JSON. GetCurrentLayout reads the layout file,
 * has CreatePlayerLayout convert it and then sorts the regions for drawing. The conversion works
 * downwards from the layout to its regions and their playlist items, reading content description
 * files on the way for the background image, the audios and the items that are not widgets. No
 * description is kept between uses, so content that appears twice is read twice.
 */
#include "server/PlayerLayoutAssembly.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "foundation/EnumConversions.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/MediaFileName.h"
#include "foundation/TextFormat.h"

namespace lumora::APIHelper {

namespace {

constexpr std::string_view kAdvertisementLayoutType = "ADVERTISEMENT";
constexpr std::string_view kStretchToFit = "STRETCH-TO-FIT";
constexpr std::int32_t kDefaultAudioDurationInSeconds = 60;

// Puts the id into a file name pattern: "Layout_{0}.txt" with 7 gives "Layout_7.txt".
std::string StoredFileName(std::string_view pattern, std::int32_t id) {
    return FormatText(pattern, {std::to_string(id)});
}

bool IsBlank(const std::optional<std::string>& text) {
    return !text || LumUtility::IsBlankText(*text);
}

// The entries in ascending "order" (missing counts as 0); equal orders keep the server's order.
template <typename Entry>
std::vector<const Entry*> InPlayOrder(const std::vector<Entry>& entries) {
    // The pointers refer into entries, so the result is valid only while that vector lives and is
    // not resized. Sorting pointers also leaves the layout's own order untouched.
    std::vector<const Entry*> ordered;
    ordered.reserve(entries.size());
    for (const auto& entry : entries) ordered.push_back(&entry);
    // Orders 2, missing, 1, 0 come out as missing, 0, 1, 2: the missing one counts as 0 and stays
    // ahead of the real 0 because the sort is stable.
    std::ranges::stable_sort(ordered, {}, [](const Entry* entry) { return entry->order.value_or(0); });
    return ordered;
}

std::optional<std::string> BackgroundImageFileName(const LayoutResult& layout) {
    // Both ids must be at least 1, although only the content id selects the description to read.
    // The check also guarantees that the dereference below finds a value.
    if (layout.backgroundImageContentId.value_or(0) < 1 || layout.backgroundImageContentVersionId.value_or(0) < 1)
        return std::nullopt;
    const auto content = ReadLayoutContent(*layout.backgroundImageContentId);
    if (!content) return std::nullopt;
    return GetContentFileName(*content);
}

// None means that the layout lists no audios. An empty vector means that it lists some but none of
// them is usable.
std::optional<std::vector<MediaContent>> LayoutAudios(const LayoutResult& layout) {
    if (!layout.audios || layout.audios->empty()) return std::nullopt;
    std::vector<MediaContent> audios;
    for (const Audio* entry : InPlayOrder(*layout.audios)) {
        // An audio without a stored description or a file name is left out, and the rest keep
        // their play order.
        const auto content = ReadLayoutContent(entry->contentId);
        if (!content) continue;
        auto fileName = GetContentFileName(*content);
        if (!fileName || fileName->empty()) continue;
        MediaContent audio;
        audio.ContentId = content->contentId;
        audio.ContentText = std::move(fileName);
        // The duration comes from the content's description, not from the layout's audio entry;
        // without one the audio gets 60 seconds.
        audio.ContentDuration = content->defaultDurationInSeconds.value_or(kDefaultAudioDurationInSeconds);
        audio.FileExtension = content->fileExtension;
        audios.push_back(std::move(audio));
    }
    return audios;
}

MediaContent PlaylistItem(const GlobalRegionContentPlaylistContent& entry) {
    MediaContent item;
    item.ContentId = entry.contentId;
    item.ContentDuration = entry.durationInSeconds.value_or(0);
    item.EntryAnimation = AnimationTypeFromId(entry.entryAnimationId);
    item.ExitAnimation = AnimationTypeFromId(entry.exitAnimationId);
    // The comparison is exact and case-sensitive, so "stretch-to-fit" does not stretch the item.
    item.IsStretched = entry.displayMode == kStretchToFit;
    // For a non-widget item this reads the content's description file, which makes it the step of
    // this function that can throw on an unreadable one.
    AddMediaInfo(item, entry.widgetType, entry.contentId);
    return item;
}

// Positions and sizes are copied as percentages, and missing numbers become 0. A region without a
// width or height is therefore kept with a size of 0 rather than dropped.
PlayerRegion MakePlayerRegion(const Region& region) {
    PlayerRegion player;
    player.RegionId = region.layoutRegionId;
    player.LeftPosition = region.topLeftCoordinateXInPercentage.value_or(0);
    player.TopPosition = region.topLeftCoordinateYInPercentage.value_or(0);
    player.Width = region.widthInPercentage.value_or(0);
    player.Height = region.heightInPercentage.value_or(0);
    player.ZIndex = region.zIndex.value_or(0);
    player.IsAudioEnabled = region.isAudioEnabled.value_or(false);
    player.Transparency = region.regionTransparencyInPercentage.value_or(0);
    const auto& playlist = region.globalRegionContentPlaylistContents;
    if (playlist && !playlist->empty()) {
        // Content is created only for a playlist with entries, so a missing and an empty playlist
        // both leave it unset.
        player.Content.emplace();
        for (const auto* entry : InPlayOrder(*playlist)) player.Content->push_back(PlaylistItem(*entry));
    }
    return player;
}

// A missing and an empty region list both give none. GetCurrentLayout relies on this when it tests
// Regions alone to turn down a layout with nothing to show.
std::optional<std::vector<PlayerRegion>> PlayerRegions(const LayoutResult& layout) {
    if (!layout.regions || layout.regions->empty()) return std::nullopt;
    std::vector<PlayerRegion> regions;
    regions.reserve(layout.regions->size());
    for (const auto& region : *layout.regions) regions.push_back(MakePlayerRegion(region));
    return regions;
}

// Picks the one field that the item's kind needs: a local file name for images, audios, videos and
// PDFs, and an address or account id for the online kinds. Word and Powerpoint use their document
// addresses, not a stored file.
std::optional<std::string> ContentTextOf(MediaContentType kind, const LayoutContentResult& content) {
    switch (kind) {
        case MediaContentType::Image:
        case MediaContentType::Audio:
        case MediaContentType::Video:
        case MediaContentType::PDF:
            return GetContentFileName(content);
        case MediaContentType::Stream:
            return content.streamUrl;
        case MediaContentType::RSS:
            return content.rssUrl;
        case MediaContentType::Facebook:
            return content.facebookPageId;
        case MediaContentType::Twitter:
            return content.twitterHandle;
        case MediaContentType::WebURL:
            return content.url;
        case MediaContentType::Word:
            return content.docUrl;
        case MediaContentType::Powerpoint:
            return content.pptUrl;
        // Kinds without a case of their own fall back to the HTML text.
        default:
            return content.htmlForWindows;
    }
}

}  // namespace

std::optional<PlayerLayout> GetCurrentLayout(std::int32_t layoutId) {
    const auto stored = LumUtility::ReadJsonFromTextFile<LumLayout>(
        StoredFileName(LumConstants::JSON_FILE_NAME_FOR_LAYOUT, layoutId), LumConstants::JSON_FOLDER_NAME_FOR_LAYOUT);
    if (!stored) return std::nullopt;
    auto layout = CreatePlayerLayout(*stored);
    if (!layout) return std::nullopt;
    if (!layout->Regions) {
        LogHelper::LogMessage("Layout " + std::to_string(layoutId) + " has no regions; it is not played");
        return std::nullopt;
    }
    // Ascending order puts the lowest z-index first. The sort is stable, so regions with z-indexes
    // 3, 0, 3 become 0, 3, 3 with the two 3s in the server's order.
    std::ranges::stable_sort(*layout->Regions, {}, &PlayerRegion::ZIndex);
    return layout;
}

std::optional<PlayerLayout> CreatePlayerLayout(const LumLayout& layout) {
    if (!layout.result) return std::nullopt;
    const LayoutResult& result = *layout.result;
    PlayerLayout player;
    player.LayoutId = result.layoutId;
    player.IsAdvertisement = IsAdLayout(result);
    player.BackgroundColor = result.backgroundColor;
    // This call, LayoutAudios and PlayerRegions read content files. An exception from any of them
    // leaves this function, and the partly filled model is discarded.
    player.BackgroundImage = BackgroundImageFileName(result);
    if (result.aspectRatio) player.AspectRatio = result.aspectRatio->aspectRatio;
    player.IsAudioEnabled = result.isAudioEnabled.value_or(false);
    player.AudioStart = result.audioStartBasedOnLayoutDurationInSeconds;
    player.AudioEnd = result.audioEndBasedOnLayoutDurationInSeconds;
    player.Audios = LayoutAudios(result);
    player.DurationInSeconds = result.totalDurationOfCampaignInSeconds.value_or(0);
    player.Transparency = result.transparencyInPercentage.value_or(0);
    player.Regions = PlayerRegions(result);
    return player;
}

bool IsAdLayout(const LayoutResult& layout) {
    return layout.layoutType == kAdvertisementLayoutType;
}

bool IsAdLayout(std::int32_t layoutId) {
    try {
        const auto stored = LumUtility::ReadJsonFromTextFile<LumLayout>(
            StoredFileName(LumConstants::JSON_FILE_NAME_FOR_LAYOUT, layoutId),
            LumConstants::JSON_FOLDER_NAME_FOR_LAYOUT);
        // The argument is a LayoutResult, so this calls the other overload and does not recurse. A
        // missing file or result ends the chain with false.
        return stored && stored->result && IsAdLayout(*stored->result);
    } catch (...) {
        return false;
    }
}

std::optional<LayoutContentResult> ReadLayoutContent(std::int32_t contentId) {
    auto stored = LumUtility::ReadJsonFromTextFile<LumLayoutContent>(
        StoredFileName(LumConstants::JSON_FILE_NAME_FOR_CONTENT, contentId),
        LumConstants::JSON_FOLDER_NAME_FOR_CONTENT);
    if (!stored) return std::nullopt;
    // The explicit move is needed because a returned member is not moved by itself; without it the
    // whole description would be copied.
    return std::move(stored->result);
}

void AddMediaInfo(MediaContent& media, const std::optional<std::string>& widgetType, std::int32_t contentId) {
    // The widget type wins over the content id. The description is then not read, and the item's
    // text, size and other media fields keep their earlier values.
    if (!IsBlank(widgetType)) {
        media.ContentType = MediaContentTypeFromWidgetType(*widgetType);
        return;
    }
    // A missing description leaves the item unchanged, and so does one without a content type.
    if (const auto content = ReadLayoutContent(contentId)) AddMediaInfo(media, *content);
}

void AddMediaInfo(MediaContent& media, const LayoutContentResult& content) {
    if (!content.contentType) return;
    media.FileExtension = content.fileExtension;
    media.MediaDimension = content.mediaDimension;
    media.MediaSize = content.mediaSize;
    media.NumberOfItems = content.numberOfItems;
    media.AutoScrollDurationInSeconds = content.autoScrollDurationInSeconds;
    media.ContentType = MediaContentTypeFromContentType(*content.contentType);
    // Must follow the line above, because the kind just set decides which field becomes the text.
    media.ContentText = ContentTextOf(media.ContentType, content);
}

std::optional<std::string> GetContentFileName(const LayoutContentResult& content) {
    // Returning here for a missing address also makes the dereference below valid. Callers treat
    // none as having no file to play.
    if (IsBlank(content.mediaUrl)) return std::nullopt;
    return LumUtility::MediaFileName(*content.mediaUrl);
}

}  // namespace lumora::APIHelper
