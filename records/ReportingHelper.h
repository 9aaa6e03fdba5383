#pragma once

#include <string>

// When the reports are sent besides the upload timers: the reporting pass, which sends every kind
// once in a fixed order, and the daily window of an unforced pass.
namespace lumora::ReportingHelper {

// Starts the pass on the pool and returns at once. Forced, every kind is sent; unforced, only the
// kinds not sent since the last daily sync start ("planogramSyncStartTime").
void ProcessReportings(bool isForcefullyUploadingRequest);

// The steps of the pass, in its order (blocking). Each sends its kind when forced or due.
void ReportDeviceError(bool isForcefullyUploadingRequest);
void ReportDataCollection(bool isForcefullyUploadingRequest);
void ReportDeviceSnapshot(bool isForcefullyUploadingRequest);
void ReportDeviceLog(bool isForcefullyUploadingRequest);
void ReportPanelStatus(bool isForcefullyUploadingRequest);
void ReportPlayBackMedia(bool isForcefullyUploadingRequest);
void ReportPlayBackTPA(bool isForcefullyUploadingRequest);
void ReportPlayBackError(bool isForcefullyUploadingRequest);

// Whether the kind of that upload-time key was not sent since the last daily sync start; a stored
// time that does not read is logged and makes the kind not due.
bool IsReportingNow(const std::string& reportingTimeKey);

}  // namespace lumora::ReportingHelper
