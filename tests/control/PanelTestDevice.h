#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/DeviceRecords.h"

namespace lumora::testing {

PanelModel Panel(int id, std::optional<std::string> ip, std::optional<std::string> control);

// Stores a device model holding these panels, as the configuration refresh would.
void StoreDeviceWithPanels(std::vector<PanelModel> panels);

std::optional<std::string> LastOnTime();

}  // namespace lumora::testing
