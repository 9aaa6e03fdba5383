/*
 * Reports the start, end and progress of downloads to the server. A start or end report that is
 * not delivered goes into a pending JSON file, and ReportPendingDownloadAnalytics later sends all
 * stored reports in one request and deletes them. Progress reports are never stored. Saving and
 * resending share one mutex, so neither can change the pending file while the other is using it.
 */
#include "download/DownloadAnalytics.h"

#include <filesystem>
#include <mutex>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "server/APIRequestHeader.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

namespace {

constexpr const char* kDownloadAnalyticsPath = "/analytics/content-download?time=";
constexpr const char* kDownloadProgressPath = "/analytics/content-download/progress?time=";
constexpr int kStatusOk = 200;

// One writer of the pending file at a time; a resend holds it until its delete is done.
std::mutex pendingFileMutex;

// Read when a report is built, so a stored report keeps the id it was made with, even if the
// setting has changed by the time it is resent.
std::string BatchId() {
    return platform::ToText(SettingsHelper::GetLocalStorageValue(LumConstants::DOWNLOAD_RANDOM_NUMBER));
}

// Delivered: the server answered 200 with a body that is not blank.
bool PostIntimations(const std::vector<LumDownloadStartEnd>& intimations) {
    // The body is a JSON array even for a single report, so new and stored reports go to the same
    // path in the same form.
    const auto result =
        HttpHelper::ProcessHttpPostRequest(kDownloadAnalyticsPath + HttpHelper::TimeQueryValue(),
                                           HttpHelper::JsonContent(json::Json(intimations)), 0, APIRequestHeader());
    // Without a request address there is no answer to read, and the reports count as undelivered.
    if (!result.requestAddress) return false;
    const std::string body = HttpHelper::ReadAndLogResponse(result.response, *result.requestAddress, "Post");
    return result.response && result.response->StatusCode == kStatusOk && !LumUtility::IsBlankText(body);
}

// None without a pending file; reading creates no folder, which exists only while something is pending.
std::optional<std::vector<LumDownloadStartEnd>> ReadPendingFile() {
    std::error_code error;
    if (!std::filesystem::exists(LumUtility::LocalFilePath(LumConstants::PENDING_DOWNLOAD_ANALYTICS_FILE_NAME,
                                                           LumConstants::PENDING_DOWNLOAD_ANALYTICS_FOLDER_NAME),
                                 error))
        return std::nullopt;
    return LumUtility::ReadJsonFromTextFile<std::vector<LumDownloadStartEnd>>(
        LumConstants::PENDING_DOWNLOAD_ANALYTICS_FILE_NAME, LumConstants::PENDING_DOWNLOAD_ANALYTICS_FOLDER_NAME);
}

}  // namespace

void ReportDownloadStartEnd(const std::vector<std::int32_t>& downloadContentIds, const std::string& downloadAction,
                            const std::string& failureReason, const std::string& downloadedPer,
                            const std::optional<std::vector<ContentProgress>>& listContentProgress) {
    try {
        const LumDownloadStartEnd intimation{BatchId(),     downloadAction, downloadContentIds,
                                             failureReason, downloadedPer,  listContentProgress};
        if (!PostIntimations({intimation})) SaveDownloadAnalytics(intimation);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.ReportDownloadStartEnd");
    }
}

void SaveDownloadAnalytics(const LumDownloadStartEnd& intimation) {
    // Covers reading, extending and writing back as one step; otherwise two saves could start from
    // the same old list and one report would be lost. The mutex is not recursive, so a caller must
    // not hold it already.
    std::lock_guard lock(pendingFileMutex);
    std::vector<LumDownloadStartEnd> pending{intimation};
    for (LumDownloadStartEnd stored : ReadPendingFile().value_or(std::vector<LumDownloadStartEnd>{})) {
        // Only the newest report keeps its progress list, which limits the file's growth. With A
        // and B stored, saving C writes C, A, B, and a later save of D strips the list from C as
        // well.
        stored.allContentsWithProgress.reset();
        pending.push_back(std::move(stored));
    }
    // The file is replaced with the complete new list. A failed write throws, which
    // ReportDownloadStartEnd logs.
    if (!LumUtility::SaveStringToTextFile(json::Json(pending).dump(),
                                          LumConstants::PENDING_DOWNLOAD_ANALYTICS_FILE_NAME,
                                          LumConstants::PENDING_DOWNLOAD_ANALYTICS_FOLDER_NAME))
        throw std::runtime_error("Could not store the pending download analytics");
}

bool ReportPendingDownloadAnalytics() {
    // Held during the request as well: a report saved between the read and the delete would be
    // removed without having been sent. Saves therefore wait until the server has answered or the
    // request has failed.
    std::lock_guard lock(pendingFileMutex);
    const auto pending = ReadPendingFile();
    if (!pending) return false;
    // The stored reports succeed or fail together; after a failure the file stays as it was for
    // the next call.
    if (!PostIntimations(*pending)) return false;
    // Removes the folder with the file in it. If this fails after a delivery, the result is false
    // and the same reports are sent again next time.
    return LumUtility::DeleteSelectedItem(LumConstants::PENDING_DOWNLOAD_ANALYTICS_FOLDER_NAME);
}

std::optional<LumResponse> DownloadIntermediatePosition(const std::vector<ContentProgress>& contentProgressList,
                                                        std::int64_t bitPerSecond) {
    try {
        // The speed goes out as text, so 1500 is sent as "1500".
        const LumDownloadIntermediatePosition report{BatchId(), "IN_PROGRESS", std::to_string(bitPerSecond),
                                                     contentProgressList};
        return HttpHelper::HttpPutServiceResponse<LumResponse>(kDownloadProgressPath + HttpHelper::TimeQueryValue(),
                                                               json::Json(report), {}, true);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.DownloadIntermediatePosition");
        // A failed progress report is logged and dropped, and the caller gets no response.
        return std::nullopt;
    }
}

}  // namespace lumora::APIHelper
