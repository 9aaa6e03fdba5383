#pragma once

#include <optional>
#include <string>

#include "platform/Task.h"

// The device-status samples of the device-data table.
namespace lumora::APIHelper {

// Adds one device sample for statusTime ("yyyy-MM-dd HH:mm:ss", server time; none or blank: now).
// A failure, an unreadable time included, is logged and stores nothing. Blocking: call it from the pool.
void DataCollectionIntoLocal(bool deviceEncounterError, bool deviceDown, const std::optional<std::string>& statusTime,
                             bool afterOnboard);

// Replays the recorded on/off periods as device and panel samples, then removes the closed ones.
// Call it once the stale period is closed and this run's is open. A task of the UI thread whose table
// work runs on the pool. Failures reach the caller; the periods replayed before one stay and are
// replayed again next time.
platform::Task<void> UpdateDeviceOnOffStatus();

}  // namespace lumora::APIHelper
