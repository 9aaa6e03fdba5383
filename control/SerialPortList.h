#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::SerialPortList {

// The serial devices of this machine ("/dev/ttyS0", "/dev/ttyUSB0", ...) in name order: the tty
// devices below sysClassTty that sit on hardware, without the legacy UART slots that have no chip.
std::vector<std::string> SystemSerialPorts(const std::filesystem::path& sysClassTty = "/sys/class/tty");

// A configured list of port paths separated by commas or white space.
std::vector<std::string> ParsePortList(std::string_view text);

}  // namespace lumora::SerialPortList
