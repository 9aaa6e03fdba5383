#pragma once

#include "foundation/Config.h"

// The copy of the server's device configuration into the settings store: the non-editable
// composite for the configuration keys, flat values for the service keys. The settings view model
// calls it on every configuration update.
namespace lumora::ConfigSettings {

// Copies the first element's configuration; stores nothing when the reply holds none.
void SaveConfig(const LumDeviceConfigurations& configurations);

// Writes every key, in a fixed order: integers the server left out as 0 (the touch time-out as -1),
// texts it left out as no value in the composite and as empty text in the flat values.
void SaveConfig(const Config& config);

}  // namespace lumora::ConfigSettings
