#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ReportRecords.h"
#include "platform/Clock.h"
#include "platform/Task.h"

// The panel-status samples: the periodic pass over the panels, the rows of a given moment, the
// decision to send a fresh sample at once while the server watches a panel command, and the
// immediate report after a panel command. Panels are asked through PanelStatusQuery; without an
// installed query every panel counts as not answering ("2#1#<panelId>"). The passes are tasks on the
// UI thread: their table work runs on the pool, and a panel that hangs holds no pool thread.
namespace lumora::ReportingHelper {

// The state text of a panel's power state ("0" off, "1" on, "2" no answer) and the display output.
std::string GetPanelStatusString(const std::string& powerState, bool isOutputConnected);

// Starts one sampling pass and returns at its first wait.
void PanelStatusCollection();

// Whether the sample just stored (none: the pass stored none) must go to the server at once.
bool ShouldReportsSendToServer(const std::optional<PanelIdStatus>& currentPanelStatus);

// After a panel command that succeeded: starts, on the pool, the report of the state the command
// asked for (commands 13 to 16 and 18 to 21; others do nothing) for every panel, or only for
// panelID when it is 1 or more. Removes no stored sample.
void ReportPanelStatusForSuccessfulPush(std::int32_t notificationActionType, std::optional<std::int32_t> panelID);

}  // namespace lumora::ReportingHelper

namespace lumora::LumUtility {

// One panel-status row per panel of the device model for the server-time moment timeOfStatus; live
// (panels queried) for a panel-time tick, a turn-on or after onboarding, unless the day is a weekly
// off-day. Resumes on the dispatcher; failures are logged and end the collection.
platform::Task<void> PanelStatusCollectionIntoLocal(platform::LocalTime timeOfStatus, bool isPanelTimeTick,
                                                    bool deviceTurnedOn, bool afterOnboard);

// The row of one panel from the live answers; a panel without an answer counts as disconnected.
PanelIdStatus GetPanelStatusForOnTime(const std::vector<std::string>& panelInfoList, bool isHdmiConnected,
                                      std::int32_t panelId, std::int64_t tStamp);

}  // namespace lumora::LumUtility
