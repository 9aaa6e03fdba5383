#pragma once

// Whether a full sync (schedule, layouts, content descriptions and the download of missing media) is
// due, from the flat settings the download pipeline writes. A sync day opens at each daily start
// "planogramSyncStartTime"; within it a failed full sync is retried 30, 60 and 120 minutes after each
// failure, and after a fourth failure not again until the next sync day.
namespace lumora::LumUtility {

// "IsLastSyncFailed" (absent: false).
bool IsLastSyncFailed();

// Whether no full sync has started (success false) or succeeded (success true) since the latest
// daily start. Throws std::invalid_argument when the stored date-time is not "yyyy-MM-dd HH:mm:ss".
bool IsFullSyncPending(bool success);

// Whether a full sync should run now. Opening a new sync day resets "LastSyncFailedCount" to 0 and
// "DownloadRetryScheduleDateTime" to empty text. Failures are logged and answer false.
bool IsFullSyncNeeded();

}  // namespace lumora::LumUtility
