/*
 * Brings the device's local schedule files up to date in two stages: ProcessLayoutSchedule first
 * gathers the server's answers in one FetchedSchedule, then StoreFetched writes them out. For each
 * layout that has not ended, CollectContents walks the background, the audios and the regions and
 * fills the download and large-content lists from their descriptions. A failed layout or content
 * request falls back to the stored record and marks the pass incomplete, while a layout without
 * its region lists or a failed write throws and ends the pass. The only state kept between passes
 * is the flag that LastSchedulePassIncomplete reads.
 */
#include "server/SchedulePass.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/LargeContent.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/TextFormat.h"
#include "platform/Clock.h"
#include "server/DownloadList.h"
#include "server/DownloadStateServices.h"
#include "server/LargeContentList.h"
#include "server/PlayerLayoutAssembly.h"
#include "server/ScheduleRequests.h"
#include "server/ZevazScheduleDateTime.h"

namespace lumora::APIHelper {

namespace {

// Everything one pass fetched, held until the whole pass has been answered.
struct FetchedSchedule {
    // Its result and layout list must both be present: AdvertisementSlots reads them unchecked,
    // and ProcessLayoutSchedule tests them before moving the schedule in.
    LumLayoutSchedule schedule;
    // Holds layouts the server answered with a result. One read from the store is not added, so
    // its file is not rewritten.
    std::vector<LumLayout> layouts;
    // By content id; a description fetched again replaces the earlier one.
    std::map<std::int32_t, LumLayoutContent> contents;
    // Stored descriptions that stand in for requests that failed, by content id; not written again.
    std::map<std::int32_t, LumLayoutContent> storedContents;
    // Each id appears once, because the pass visits each distinct layout id once.
    std::vector<std::int32_t> adLayoutIds;
    std::vector<DownloadContent> downloads;
    std::vector<LargeContent> largeContents;
    bool incomplete = false;
};

// Cleared when a pass starts and set after its files are stored, so it reads false during a pass
// and after one that returned false. Atomic, so that another thread may read it meanwhile.
std::atomic<bool> lastPassIncomplete{false};

// The distinct layout ids of the entries that end after now, in schedule order. Throws on an end
// that is missing or not "yyyy-MM-dd HH:mm:ss".
std::vector<std::int32_t> LayoutIdsToProcess(const std::vector<ScheduledLayout>& entries,
                                             LumExtensions::LocalTime now) {
    std::vector<std::int32_t> ids;
    for (const ScheduledLayout& entry : entries) {
        // An entry ending exactly now counts as over. The start is not looked at, so layouts of
        // later days are fetched ahead.
        if (LumExtensions::ToLumDateTime(entry.endDateTime.value_or("")) <= now) continue;
        // Entries for layouts 7, 9 and 7 again give the ids 7 and 9, so that a repeated layout is
        // requested only once.
        if (std::ranges::find(ids, entry.layoutId) == ids.end()) ids.push_back(entry.layoutId);
    }
    return ids;
}

// The stored record of a file; none when it is missing or unreadable (logged).
template <typename Record>
std::optional<Record> ReadStored(const char* fileNameFormat, std::int32_t id, const char* folderName) {
    const std::string fileName = FormatText(fileNameFormat, {std::to_string(id)});
    try {
        return LumUtility::ReadJsonFromTextFile<Record>(fileName, folderName);
    } catch (const std::exception& failure) {
        LogHelper::LogMessage(std::string("Schedule pass: the stored ") + folderName + "/" + fileName +
                              " cannot be read: " + failure.what());
        return std::nullopt;
    }
}

// The description this pass already has of the content, else the stored one; an empty one without either.
const LumLayoutContent& KnownContent(FetchedSchedule& fetched, std::int32_t contentId) {
    // What the server answered in this pass wins over the stored file, which may describe an older
    // version.
    if (const auto found = fetched.contents.find(contentId); found != fetched.contents.end()) return found->second;
    // try_emplace adds the id before the file is read, so each stored description is read at most
    // once per pass. A missing or unreadable file leaves an empty description that later lookups
    // reuse. Inserting into a std::map does not move its other elements, so references returned
    // earlier stay valid.
    auto [entry, added] = fetched.storedContents.try_emplace(contentId);
    if (added)
        entry->second = ReadStored<LumLayoutContent>(LumConstants::JSON_FILE_NAME_FOR_CONTENT, contentId,
                                                     LumConstants::JSON_FOLDER_NAME_FOR_CONTENT)
                            .value_or(LumLayoutContent{});
    return entry->second;
}

// The content's description as the server answers now; when the request fails, the one already known,
// so that its media stay listed, and the pass is incomplete.
const LumLayoutContent& FetchContent(FetchedSchedule& fetched, std::int32_t contentId, std::int32_t version) {
    auto content = FetchLayoutContent(contentId, version);
    if (!content) {
        LogHelper::LogMessage(FormatText("Schedule pass: content {0} version {1} could not be fetched; its stored "
                                         "description and media stay",
                                         {std::to_string(contentId), std::to_string(version)}));
        fetched.incomplete = true;
        return KnownContent(fetched, contentId);
    }
    // Static because the function returns a reference, which must outlive the call. An answer
    // without a result gives this empty description and does not mark the pass incomplete.
    static const LumLayoutContent withoutResult;
    if (!content->result) return withoutResult;
    // The key is the id inside the answer, which also names the file in StoreFetched. A second
    // answer for the same id overwrites the element in place, so a caller should finish with the
    // returned reference before fetching again.
    auto& stored = fetched.contents[content->result->contentId];
    stored = std::move(*content);
    return stored;
}

// Has three outcomes: none means that no service is installed to ask, which is kept apart from a
// plain no when the value goes to AddToLargeContentList.
std::optional<bool> StoredInChunks(std::int32_t contentId) {
    const DownloadStateServices services = InstalledDownloadStateServices();
    if (!services.IsStoredInChunks) return std::nullopt;
    return services.IsStoredInChunks(contentId);
}

// Lists the layout's media; a stored layout lists those of its stored descriptions without requests.
void CollectContents(FetchedSchedule& fetched, std::int32_t layoutId, const LayoutResult& result, bool fromStore) {
    // Chooses the source of a description for the whole layout. With fromStore the version is
    // ignored, since files are found by content id alone.
    const auto content = [&](std::int32_t contentId, std::int32_t version) -> const LumLayoutContent& {
        return fromStore ? KnownContent(fetched, contentId) : FetchContent(fetched, contentId, version);
    };
    if (IsAdLayout(result)) fetched.adLayoutIds.push_back(layoutId);
    // The background counts only when both its id and its version are present and above zero; id
    // 12 with version 0 is skipped.
    if (result.backgroundImageContentId.value_or(0) > 0 && result.backgroundImageContentVersionId.value_or(0) > 0)
        AddContentToDownloadList(content(*result.backgroundImageContentId, *result.backgroundImageContentVersionId),
                                 fetched.downloads);
    for (const Audio& audio : result.audios.value_or(std::vector<Audio>{}))
        AddContentToDownloadList(content(audio.contentId, audio.contentVersionId.value_or(0)), fetched.downloads);
    // A missing region list or playlist throws, which ends the whole pass before anything is
    // written. An empty list is accepted and simply adds no media.
    if (!result.regions)
        throw std::invalid_argument(FormatText("Layout {0} has no region list", {std::to_string(layoutId)}));
    for (const Region& region : *result.regions) {
        if (!region.globalRegionContentPlaylistContents)
            throw std::invalid_argument(FormatText("Region {0} of layout {1} has no playlist",
                                                   {std::to_string(region.layoutRegionId), std::to_string(layoutId)}));
        for (const GlobalRegionContentPlaylistContent& item : *region.globalRegionContentPlaylistContents) {
            const LumLayoutContent& description = content(item.contentId, item.contentVersionId.value_or(0));
            AddContentToDownloadList(description, fetched.downloads);
            if (description.result)
                AddToLargeContentList(description, layoutId, fetched.largeContents,
                                      StoredInChunks(description.result->contentId));
        }
    }
}

// A layout that cannot be fetched keeps its stored file and media, or is left out without one; either
// makes the pass incomplete.
void FetchLayoutAndContents(FetchedSchedule& fetched, std::int32_t layoutId) {
    auto layout = GetLayout(layoutId);
    if (!layout) {
        fetched.incomplete = true;
        const auto stored = ReadStored<LumLayout>(LumConstants::JSON_FILE_NAME_FOR_LAYOUT, layoutId,
                                                  LumConstants::JSON_FOLDER_NAME_FOR_LAYOUT);
        if (!stored || !stored->result) {
            LogHelper::LogMessage(FormatText("Schedule pass: layout {0} could not be fetched and none is stored; it is "
                                             "left out",
                                             {std::to_string(layoutId)}));
            return;
        }
        LogHelper::LogMessage(FormatText("Schedule pass: layout {0} could not be fetched; the stored one stays",
                                         {std::to_string(layoutId)}));
        CollectContents(fetched, layoutId, *stored->result, true);
        return;
    }
    // An answer without a result is passed over: nothing of it is stored or listed, and the pass
    // still counts as complete.
    if (!layout->result) return;
    // The reference points into the vector and would dangle if another layout were appended.
    // CollectContents adds none, so it holds for the call below.
    const LayoutResult& result = fetched.layouts.emplace_back(std::move(*layout)).result.value();
    CollectContents(fetched, layoutId, result, false);
}

// Gives one slot per schedule entry, not per layout, and does not filter by time: an advertisement
// layout with one ended and one coming entry gives two slots.
std::vector<ZevazScheduleDateTime> AdvertisementSlots(const FetchedSchedule& fetched) {
    std::vector<ZevazScheduleDateTime> slots;
    for (const ScheduledLayout& entry : *fetched.schedule.result->layouts)
        if (std::ranges::find(fetched.adLayoutIds, entry.layoutId) != fetched.adLayoutIds.end())
            slots.push_back(ZevazScheduleDateTime{entry.layoutId, entry.startDateTime, entry.endDateTime});
    return slots;
}

// Turns a failed write into an exception, so that StoreFetched stops there and the files it would
// have written next keep their earlier text.
void Store(const std::string& text, const std::string& fileName, const std::string& folderName) {
    if (!LumUtility::SaveStringToTextFileWithRetry(text, fileName, folderName))
        throw std::runtime_error("Could not store " + folderName + "/" + fileName);
}

void StoreSchedule(const LumLayoutSchedule& schedule) {
    Store(StoredText(schedule), LumConstants::JSON_FILE_NAME_FOR_SCHEDULE, LumConstants::JSON_FOLDER_NAME_FOR_SCHEDULE);
}

// Stores the pass's files, the descriptions before the layouts and the layouts before the schedule,
// so that a stored schedule never names a layout that is not stored yet.
void StoreFetched(const FetchedSchedule& fetched) {
    for (const auto& [contentId, content] : fetched.contents)
        Store(StoredText(content), FormatText(LumConstants::JSON_FILE_NAME_FOR_CONTENT, {std::to_string(contentId)}),
              LumConstants::JSON_FOLDER_NAME_FOR_CONTENT);
    for (const LumLayout& layout : fetched.layouts)
        Store(StoredText(layout),
              FormatText(LumConstants::JSON_FILE_NAME_FOR_LAYOUT, {std::to_string(layout.result->layoutId)}),
              LumConstants::JSON_FOLDER_NAME_FOR_LAYOUT);
    StoreSchedule(fetched.schedule);

    // Without advertisement layouts the earlier slots are removed, since otherwise they would
    // outlast the schedule they came from.
    if (!fetched.adLayoutIds.empty())
        Store(json::Json(AdvertisementSlots(fetched)).dump(), LumConstants::JSON_FILE_NAME_FOR_ZEVAZ_AD_SCHEDULE,
              LumConstants::JSON_FOLDER_NAME_FOR_ZEVAZ_AD_SCHEDULE);
    else
        LumUtility::DeleteZevazScheduleWithRetry();

    const DownloadStateServices services = InstalledDownloadStateServices();
    if (!fetched.downloads.empty()) {
        Store(json::Json(fetched.downloads).dump(), LumConstants::DOWNLOAD_LIST_FILE_NAME,
              LumConstants::DOWNLOAD_LIST_FOLDER_NAME);
    } else {
        // No media are listed, so the earlier list must not remain. The status update runs only in
        // this case, and only if that service is installed.
        LumUtility::DeleteFile(LumConstants::DOWNLOAD_LIST_FILE_NAME, LumConstants::DOWNLOAD_LIST_FOLDER_NAME);
        if (services.UpdateAbandonedDownloadInfoStatus) services.UpdateAbandonedDownloadInfoStatus();
    }

    // Unlike the download list, this one is written even when it is empty, which replaces the
    // earlier entries.
    Store(json::Json(fetched.largeContents).dump(), LumConstants::LARGE_CONTENT_LIST_FILE_NAME,
          LumConstants::LARGE_CONTENT_LIST_FOLDER_NAME);
    std::vector<std::int32_t> largeContentIds;
    for (const LargeContent& large : fetched.largeContents) largeContentIds.push_back(large.ContentId);
    if (services.ClearUnusedDecryptionStatus) services.ClearUnusedDecryptionStatus(largeContentIds);
}

}  // namespace

bool ProcessLayoutSchedule() {
    lastPassIncomplete = false;
    auto schedule = GetLayoutSchedule();
    if (!schedule) {
        LogHelper::LogMessage("Schedule pass: the server gave no schedule; the stored one stays until the next sync");
        return false;
    }
    try {
        // Checked before anything is fetched, because the steps below read the layout list without
        // testing it again.
        if (!schedule->result || !schedule->result->layouts) {
            LogHelper::LogMessage("The schedule answer holds no layout list; it is stored and nothing is played");
            StoreSchedule(*schedule);
            return false;
        }
        FetchedSchedule fetched;
        fetched.schedule = std::move(*schedule);
        // Read once, so that all entries are compared with the same moment.
        const auto now = LumExtensions::ToLumTime(platform::Clock::Current().LocalNow());
        std::vector<std::int32_t> layoutIds;
        try {
            layoutIds = LayoutIdsToProcess(*fetched.schedule.result->layouts, now);
        } catch (const std::exception&) {
            // Stored here because the exception skips StoreFetched. No layout has been requested
            // yet, so only the schedule file changes; the outer handler then logs the failure.
            StoreSchedule(fetched.schedule);
            throw;
        }
        for (const std::int32_t layoutId : layoutIds) FetchLayoutAndContents(fetched, layoutId);
        StoreFetched(fetched);
        if (fetched.incomplete)
            LogHelper::LogMessage("Schedule pass incomplete: what could not be fetched is tried again at the next sync");
        // Set after StoreFetched, so a pass that throws while writing does not report itself as
        // incomplete but returns false.
        lastPassIncomplete = fetched.incomplete;
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.ProcessLayoutSchedule");
        return false;
    }
}

bool LastSchedulePassIncomplete() { return lastPassIncomplete; }

}  // namespace lumora::APIHelper
