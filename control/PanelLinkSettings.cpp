/*
 * Builds the panel settings from constants and the configuration; the time limits keep their
 * defaults.
 */
#include "control/PanelLinkSettings.h"

#include <string>

#include "control/SerialPortList.h"
#include "foundation/LumConstants.h"

namespace lumora {

namespace {

constexpr const char* kSerialPortsKey = "PANEL_SERIAL_PORTS";

}  // namespace

PanelLinkSettings PanelLinkSettings::FromConfiguration(const platform::Configuration& configuration) {
    PanelLinkSettings settings;
    settings.userName = LumConstants::RJ45_PANEL_USER_NAME;
    settings.password = configuration.Value("RJ45_PANEL_PASSWORD");
    // std::stoi throws if the constant does not start with a number.
    settings.lanPort = static_cast<std::uint16_t>(std::stoi(LumConstants::RJ45_PANEL_PORT));
    settings.lanPortZd = static_cast<std::uint16_t>(std::stoi(LumConstants::RJ45_PANEL_PORT_ZD));
    if (configuration.Has(kSerialPortsKey)) {
        // A configured list is parsed once, here, and returned unchanged by later calls; the other
        // branch asks the system anew at every call.
        settings.serialPorts = [ports = SerialPortList::ParsePortList(configuration.Value(kSerialPortsKey))] {
            return ports;
        };
    } else {
        settings.serialPorts = [] { return SerialPortList::SystemSerialPorts(); };
    }
    return settings;
}

}  // namespace lumora
