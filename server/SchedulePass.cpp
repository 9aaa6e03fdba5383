#include "server/SchedulePass.h"

#include <algorithm>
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

// A request of the pass that got no answer: the pass stops and stores nothing.
class UnansweredRequest : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Everything one pass fetched, held until the whole pass has been answered.
struct FetchedSchedule {
    LumLayoutSchedule schedule;
    std::vector<LumLayout> layouts;
    // By content id; a description fetched again replaces the earlier one.
    std::map<std::int32_t, LumLayoutContent> contents;
    std::vector<std::int32_t> adLayoutIds;
    std::vector<DownloadContent> downloads;
    std::vector<LargeContent> largeContents;
};

// The distinct layout ids of the entries that end after now, in schedule order. Throws on an end
// that is missing or not "yyyy-MM-dd HH:mm:ss".
std::vector<std::int32_t> LayoutIdsToProcess(const std::vector<ScheduledLayout>& entries,
                                             LumExtensions::LocalTime now) {
    std::vector<std::int32_t> ids;
    for (const ScheduledLayout& entry : entries) {
        if (LumExtensions::ToLumDateTime(entry.endDateTime.value_or("")) <= now) continue;
        if (std::ranges::find(ids, entry.layoutId) == ids.end()) ids.push_back(entry.layoutId);
    }
    return ids;
}

const LumLayoutContent& FetchContent(FetchedSchedule& fetched, std::int32_t contentId, std::int32_t version) {
    auto content = FetchLayoutContent(contentId, version);
    if (!content)
        throw UnansweredRequest(
            FormatText("content {0} version {1}", {std::to_string(contentId), std::to_string(version)}));
    static const LumLayoutContent withoutResult;
    if (!content->result) return withoutResult;
    auto& stored = fetched.contents[content->result->contentId];
    stored = std::move(*content);
    return stored;
}

void FetchLayoutAndContents(FetchedSchedule& fetched, std::int32_t layoutId) {
    auto layout = GetLayout(layoutId);
    if (!layout) throw UnansweredRequest("layout " + std::to_string(layoutId));
    if (!layout->result) return;
    const LayoutResult& result = fetched.layouts.emplace_back(std::move(*layout)).result.value();

    if (IsAdLayout(result)) fetched.adLayoutIds.push_back(layoutId);
    if (result.backgroundImageContentId.value_or(0) > 0 && result.backgroundImageContentVersionId.value_or(0) > 0)
        AddContentToDownloadList(
            FetchContent(fetched, *result.backgroundImageContentId, *result.backgroundImageContentVersionId),
            fetched.downloads);
    for (const Audio& audio : result.audios.value_or(std::vector<Audio>{}))
        AddContentToDownloadList(FetchContent(fetched, audio.contentId, audio.contentVersionId.value_or(0)),
                                 fetched.downloads);
    if (!result.regions)
        throw std::invalid_argument(FormatText("Layout {0} has no region list", {std::to_string(layoutId)}));
    for (const Region& region : *result.regions) {
        if (!region.globalRegionContentPlaylistContents)
            throw std::invalid_argument(FormatText("Region {0} of layout {1} has no playlist",
                                                   {std::to_string(region.layoutRegionId), std::to_string(layoutId)}));
        for (const GlobalRegionContentPlaylistContent& item : *region.globalRegionContentPlaylistContents) {
            const LumLayoutContent& content = FetchContent(fetched, item.contentId, item.contentVersionId.value_or(0));
            AddContentToDownloadList(content, fetched.downloads);
            AddToLargeContentList(content, layoutId, fetched.largeContents);
        }
    }
}

std::vector<ZevazScheduleDateTime> AdvertisementSlots(const FetchedSchedule& fetched) {
    std::vector<ZevazScheduleDateTime> slots;
    for (const ScheduledLayout& entry : *fetched.schedule.result->layouts)
        if (std::ranges::find(fetched.adLayoutIds, entry.layoutId) != fetched.adLayoutIds.end())
            slots.push_back(ZevazScheduleDateTime{entry.layoutId, entry.startDateTime, entry.endDateTime});
    return slots;
}

void Store(const std::string& text, const std::string& fileName, const std::string& folderName) {
    if (!LumUtility::SaveStringToTextFileWithRetry(text, fileName, folderName))
        throw std::runtime_error("Could not store " + folderName + "/" + fileName);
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
    Store(StoredText(fetched.schedule), LumConstants::JSON_FILE_NAME_FOR_SCHEDULE,
          LumConstants::JSON_FOLDER_NAME_FOR_SCHEDULE);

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
        LumUtility::DeleteFile(LumConstants::DOWNLOAD_LIST_FILE_NAME, LumConstants::DOWNLOAD_LIST_FOLDER_NAME);
        if (services.UpdateAbandonedDownloadInfoStatus) services.UpdateAbandonedDownloadInfoStatus();
    }

    Store(json::Json(fetched.largeContents).dump(), LumConstants::LARGE_CONTENT_LIST_FILE_NAME,
          LumConstants::LARGE_CONTENT_LIST_FOLDER_NAME);
    std::vector<std::int32_t> largeContentIds;
    for (const LargeContent& large : fetched.largeContents) largeContentIds.push_back(large.ContentId);
    if (services.ClearUnusedDecryptionStatus) services.ClearUnusedDecryptionStatus(largeContentIds);
}

}  // namespace

bool ProcessLayoutSchedule() {
    auto schedule = GetLayoutSchedule();
    if (!schedule) return false;
    if (!schedule->result || !schedule->result->layouts) {
        LogHelper::LogMessage("The schedule answer holds no layout list; the stored schedule stays as it was");
        return false;
    }
    try {
        FetchedSchedule fetched;
        fetched.schedule = std::move(*schedule);
        const auto now = LumExtensions::ToLumTime(platform::Clock::Current().LocalNow());
        for (const std::int32_t layoutId : LayoutIdsToProcess(*fetched.schedule.result->layouts, now))
            FetchLayoutAndContents(fetched, layoutId);
        StoreFetched(fetched);
        return true;
    } catch (const UnansweredRequest& unanswered) {
        LogHelper::LogMessage(std::string("Schedule pass stopped, the request for ") + unanswered.what() +
                              " got no answer; the stored schedule stays as it was");
        return false;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.ProcessLayoutSchedule");
        return false;
    }
}

}  // namespace lumora::APIHelper
