/*
 * Tracks which layouts play which large videos, with one entry per content id.
 * AddToLargeContentList extends a caller's list from a description already in memory, while
 * StoredLargeContent rebuilds one entry from the stored JSON files, going from the description to
 * the schedule and then to each scheduled layout. Both add layout ids through AddLayout, which
 * keeps an entry's ids free of duplicates.
 */
#include "server/LargeContentList.h"

#include <algorithm>
#include <string>

#include "foundation/EnumConversions.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/TextFormat.h"

namespace lumora::APIHelper {

namespace {

// A description without a result or content type counts as no video, so callers may use
// content.result unchecked once this has returned true.
bool IsVideo(const LumLayoutContent& content) {
    return content.result && content.result->contentType &&
           MediaContentTypeFromContentType(*content.result->contentType) == MediaContentType::Video;
}

void AddLayout(std::int32_t contentId, std::int32_t layoutId, std::vector<LargeContent>& list) {
    const auto entry = std::ranges::find(list, contentId, &LargeContent::ContentId);
    if (entry == list.end()) {
        list.push_back(LargeContent{contentId, {layoutId}});
        return;
    }
    if (std::ranges::find(entry->LayoutIds, layoutId) == entry->LayoutIds.end()) entry->LayoutIds.push_back(layoutId);
}

template <typename Record>
std::optional<Record> ReadStored(const char* fileNameFormat, std::int32_t id, const char* folderName) {
    return LumUtility::ReadJsonFromTextFile<Record>(FormatText(fileNameFormat, {std::to_string(id)}), folderName);
}

// Missing regions or playlists are replaced by empty vectors and simply give false. The copies
// made by value_or live as long as their loops, so region and item stay valid.
bool PlaysContent(const LayoutResult& layout, std::int32_t contentId) {
    for (const Region& region : layout.regions.value_or(std::vector<Region>{}))
        for (const auto& item : region.globalRegionContentPlaylistContents.value_or(
                 std::vector<GlobalRegionContentPlaylistContent>{}))
            if (item.contentId == contentId) return true;
    return false;
}

}  // namespace

void AddToLargeContentList(const LumLayoutContent& content, std::int32_t layoutId, std::vector<LargeContent>& list,
                           std::optional<bool> storedInChunks) {
    if (!IsVideo(content)) return;
    // A given storedInChunks decides alone, whatever the declared size: false keeps even a huge
    // video out. Without it, a missing mediaSize counts as 0 and the video is not large.
    const bool large = storedInChunks.value_or(content.result->mediaSize.value_or(0) >= LumConstants::LARGE_DOWNLOAD_FILE_SIZE);
    if (large) AddLayout(content.result->contentId, layoutId, list);
}

std::optional<LargeContent> StoredLargeContent(std::int32_t contentId) {
    try {
        const auto description = ReadStored<LumLayoutContent>(LumConstants::JSON_FILE_NAME_FOR_CONTENT, contentId,
                                                              LumConstants::JSON_FOLDER_NAME_FOR_CONTENT);
        if (!description || !IsVideo(*description)) return std::nullopt;
        // The entry starts without layouts, so list.front() exists even when there is no schedule
        // or no layout plays the video. AddLayout then finds this entry instead of adding a second
        // one.
        std::vector<LargeContent> list{LargeContent{contentId, {}}};
        const auto schedule = LumUtility::ReadJsonFromTextFile<LumLayoutSchedule>(
            LumConstants::JSON_FILE_NAME_FOR_SCHEDULE, LumConstants::JSON_FOLDER_NAME_FOR_SCHEDULE);
        if (schedule && schedule->result && schedule->result->layouts) {
            for (const ScheduledLayout& entry : *schedule->result->layouts) {
                const auto layout = ReadStored<LumLayout>(LumConstants::JSON_FILE_NAME_FOR_LAYOUT, entry.layoutId,
                                                          LumConstants::JSON_FOLDER_NAME_FOR_LAYOUT);
                // A scheduled layout whose file gives no record is skipped. One scheduled twice is
                // read twice, but its id is added once.
                if (layout && layout->result && PlaysContent(*layout->result, contentId))
                    AddLayout(contentId, entry.layoutId, list);
            }
        }
        return list.front();
    } catch (const std::exception& failure) {
        LogHelper::LogMessage("The layouts that play content " + std::to_string(contentId) +
                              " cannot be read: " + failure.what());
        return std::nullopt;
    }
}

}  // namespace lumora::APIHelper
