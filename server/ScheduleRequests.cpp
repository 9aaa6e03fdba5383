/*
 * Builds the request paths for the schedule, a layout and a content description and reads each
 * answer into its record. The schedule pass uses the requests that do not store, so that it can
 * hold everything back until all are made, whereas GetLayoutContent fetches and stores in one
 * step.
 */
#include "server/ScheduleRequests.h"

#include <chrono>
#include <string>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/TextFormat.h"
#include "platform/Clock.h"
#include "server/APIRequestHeader.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

namespace {

// "yyyy-MM-dd" of a date-time.
std::string DateText(LumExtensions::LocalTime moment) {
    // The date is the first ten characters: "2024-03-05 14:07:09" gives "2024-03-05".
    return LumExtensions::ToLumDateTimeString(moment).substr(0, 10);
}

}  // namespace

std::optional<LumLayoutSchedule> GetLayoutSchedule() {
    // Also covers the steps before the request, such as reading the device id and the clock.
    // GetLayout and the content requests have no such handler, so an exception thrown there
    // reaches their caller.
    try {
        using std::chrono::days;
        const auto start = LumExtensions::ToLumTime(platform::Clock::Current().LocalNow()) - days{1};
        // Counted from yesterday, not from today: on 10 May the range starts on 9 May and, with 30
        // days, ends on 8 June.
        const auto end = start + days{LumConstants::LAYOUT_SCHEDULE_DAYS};
        const std::string path = FormatText("/schedule/{0}?start-date={1}&end-date={2}&time={3}",
                                            {std::to_string(LumUtility::GetServerDeviceId()), DateText(start),
                                             DateText(end), HttpHelper::TimeQueryValue()});
        return HttpHelper::HttpGetServiceResponse<LumLayoutSchedule>(path, APIRequestHeader(false));
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.GetLayoutSchedule");
        return std::nullopt;
    }
}

std::optional<LumLayout> GetLayout(std::int32_t layoutId) {
    const std::string path =
        FormatText("/layout/device/{0}?time={1}", {std::to_string(layoutId), HttpHelper::TimeQueryValue()});
    return HttpHelper::HttpGetServiceResponse<LumLayout>(path, APIRequestHeader(false));
}

std::optional<LumLayoutContent> FetchLayoutContent(std::optional<std::int32_t> contentId, std::int32_t contentVersion) {
    // An absent id leaves its path segment empty, so version 3 gives "/content//3" before the
    // query.
    const std::string path =
        FormatText("/content/{0}/{1}?time={2}", {contentId ? std::to_string(*contentId) : std::string(),
                                                 std::to_string(contentVersion), HttpHelper::TimeQueryValue()});
    return HttpHelper::HttpGetServiceResponse<LumLayoutContent>(path, APIRequestHeader(false));
}

std::optional<LumLayoutContent> GetLayoutContent(std::optional<std::int32_t> contentId, std::int32_t contentVersion) {
    auto content = FetchLayoutContent(contentId, contentVersion);
    // An answer without a result is returned but not stored, so it cannot overwrite a description
    // stored earlier. The file is named after the id in the answer, not the one asked for.
    if (content && content->result)
        LumUtility::SaveStringToTextFileWithRetry(
            StoredText(*content),
            FormatText(LumConstants::JSON_FILE_NAME_FOR_CONTENT, {std::to_string(content->result->contentId)}),
            LumConstants::JSON_FOLDER_NAME_FOR_CONTENT);
    return content;
}

}  // namespace lumora::APIHelper
