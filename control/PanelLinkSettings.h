#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Configuration.h"

namespace lumora {

// How long each step of a panel exchange may take.
struct PanelTimings {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds greeting{10000};
    std::chrono::milliseconds answer{2000};
    std::chrono::milliseconds lanRetryDelay{2000};
    std::chrono::milliseconds serialReadWrite{10000};
    // Silence after the first bytes of a serial reply that ends it when no ETX came.
    std::chrono::milliseconds serialReplyGap{100};
    std::chrono::milliseconds commandOpenRetryDelay{1000};
    std::chrono::milliseconds queryOpenRetryDelay{7000};
};

// What the panel links need to know: the LAN credentials and ports, the serial ports to use and the
// time limits.
struct PanelLinkSettings {
    std::string userName;
    std::string password;
    std::uint16_t lanPort = 1024;
    std::uint16_t lanPortZd = 4660;
    // The serial ports commands and queries go to, in order.
    std::function<std::vector<std::string>()> serialPorts;
    PanelTimings timings;

    // Credentials and serial ports from the configuration file: "RJ45_PANEL_PASSWORD", and
    // "PANEL_SERIAL_PORTS" (paths separated by commas or blanks) when set, else the serial ports the
    // system lists.
    static PanelLinkSettings FromConfiguration(const platform::Configuration& configuration);
};

}  // namespace lumora
