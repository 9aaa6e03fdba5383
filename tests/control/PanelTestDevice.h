#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control/PanelHelper.h"
#include "foundation/DeviceRecords.h"
#include "platform/ManualDispatcher.h"

namespace lumora::testing {

PanelModel Panel(int id, std::optional<std::string> ip, std::optional<std::string> control);

// Stores a device model holding these panels, as the configuration refresh would.
void StoreDeviceWithPanels(std::vector<PanelModel> panels);

std::optional<std::string> LastOnTime();

// The panel command to its end on the dispatcher (the current one); its result.
bool RunPanelAction(platform::ManualDispatcher& dispatcher, PanelHelper& helper, PanelCommandActionType command,
                    int panelId = 0);
bool RunPanelAction(platform::ManualDispatcher& dispatcher, PanelHelper&& helper, PanelCommandActionType command,
                    int panelId = 0);

}  // namespace lumora::testing
