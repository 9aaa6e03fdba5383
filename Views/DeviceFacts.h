#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumora {

// What the system tells about the device and the player's process: the firmware's maker and product
// names (DMI), the operating system's name and version (os-release) and the process's memory use and
// limit (/proc, and the memory limit of its control group when one is set). A fact the system does
// not give is empty or 0.
struct DeviceFacts {
    std::string SystemManufacturer;
    std::string SystemProductName;
    std::string OperatingSystemName;
    std::string OperatingSystemVersion;
    std::uint64_t AppMemoryUsage = 0;
    std::uint64_t AppMemoryUsageLimit = 0;

    // Reads the facts from the system whose root folder this is ("/" for the running one).
    static DeviceFacts Read(const std::filesystem::path& root);
};

}  // namespace lumora
