#pragma once

#include <optional>

#include "platform/Clock.h"
#include "platform/Task.h"

// The daily configuration records and the device-data and panel-status rows of every panel-on and
// panel-off moment, caught up from the last recorded day and moment to now (missed moments marked as
// device down), then the current tick with live data. The catch-up position lives in the settings
// "StatusReportMilestoneDate", "LastPanelOnTickDateTime" and "LastPanelOffTickDateTime". Calls run
// one at a time, in the order they came. Tasks of the UI thread whose table work runs on the pool;
// failures are logged.
namespace lumora::LumUtility {

// Writes the records. tickDateTime is the moment the panel-on (off) timer was armed for; it must be
// set when isPanelOnTick or isPanelOffTick is.
platform::Task<void> PendingConfigCollection(bool configUpdate, bool isPanelOnTick, bool isPanelOffTick,
                                             std::optional<platform::LocalTime> tickDateTime);

// Writes the records, then sends every stored configuration record and removes them once the server
// answered code 200.
platform::Task<void> UpdatePendingConfigData(bool configUpdate, bool isPanelOnTick, bool isPanelOffTick,
                                             std::optional<platform::LocalTime> tickDateTime);

}  // namespace lumora::LumUtility
