#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/DownloadReportRecords.h"
#include "foundation/DeviceRecords.h"

// The download pipeline's reports to the server. Blocking; the pipeline runs them on the pool and
// does not wait for them. An intimation the server did not take is kept in
// "PendingDownloadAnalytics/PendingDownloadAnalyticsFile.txt" (newest first) and sent again later.
namespace lumora::APIHelper {

// Posts the batch's start or end ("START", "END_SUCCESS", "END_FAILURE") with the batch id of the
// setting "DownloadRandomNumber"; when the server does not take it, it goes to the pending file.
// Failures are logged, never thrown.
void ReportDownloadStartEnd(const std::vector<std::int32_t>& downloadContentIds, const std::string& downloadAction,
                            const std::string& failureReason, const std::string& downloadedPer,
                            const std::optional<std::vector<ContentProgress>>& listContentProgress);

// Writes the intimation, followed by the pending entries (without their progress lists), as the new
// pending file. Throws on failure.
void SaveDownloadAnalytics(const LumDownloadStartEnd& intimation);

// Posts the pending file unchanged; true when the server took it and the pending folder is gone.
// Throws on an unreadable pending file.
bool ReportPendingDownloadAnalytics();

// Puts the progress report ("IN_PROGRESS", the rate as decimal digits); the server's answer, or none.
// Failures are logged, never thrown.
std::optional<LumResponse> DownloadIntermediatePosition(const std::vector<ContentProgress>& contentProgressList,
                                                        std::int64_t bitPerSecond);

}  // namespace lumora::APIHelper
