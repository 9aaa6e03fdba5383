#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace lumora::SystemIdentification {

// The identifier of this machine as seen by this publisher's apps: 16 bytes that stay the same across
// reinstalls and resets. It is the app-specific machine id of systemd (a keyed hash of the machine id
// in machineIdFile, the same value "systemd-id128 --app-specific" gives), so the machine id itself
// never leaves the machine. Empty when the system has no machine id.
std::vector<std::uint8_t> SystemIdForPublisher(const std::filesystem::path& machineIdFile = "/etc/machine-id");

}  // namespace lumora::SystemIdentification
