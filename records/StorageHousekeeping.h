#pragma once

#include <functional>
#include <optional>
#include <string>

// Keeps the local folder's volume from filling up. Below 20 % free space the media and stored
// descriptions that no layout of the next 24 hours needs are deleted; once a day, or on every run
// while space is short, old report data goes: sent rows are purged by their uploads, rows and report
// files older than 30 days are deleted, and under shortage each kind is uploaded first and screenshots
// are deleted until 30 % is free. Never deleted: the plain copy of a large video that is decrypted
// for an active layout, and a file a download or a decryption is writing.
namespace lumora::LumUtility {

// Starts one housekeeping run on the pool and returns; a run still busy makes it do nothing.
void FreeDiscSpace();
// One housekeeping run. Blocking; failures are logged and end the run.
void RunStorageHousekeeping();
// The old-report pass of a run. Blocking; each step logs its own failures.
void DeleteOldAnalyticsData();

// Where the free share of the volume comes from (none: the volume of the local folder).
void SetFreeSpaceSource(std::function<double()> freeSpacePercent);

}  // namespace lumora::LumUtility
