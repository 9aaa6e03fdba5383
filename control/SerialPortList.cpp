/*
 * Finds serial ports by reading the system's tty folder, and splits a configured port list into
 * its paths.
 */
#include "control/SerialPortList.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace lumora::SerialPortList {

namespace {

bool IsSerialName(const std::string& name) {
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM", "ttyAMA", "ttyXRUSB"}) {
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// A UART slot of the serial core reports type 0 when no chip answers behind it.
bool HasUart(const std::filesystem::path& ttyFolder) {
    std::ifstream type(ttyFolder / "type");
    // A device without a "type" file is accepted, and so is one whose type cannot be read as a
    // number; just a readable 0 rules it out.
    if (!type) return true;
    int value = 0;
    return !(type >> value) || value != 0;
}

}  // namespace

std::vector<std::string> SystemSerialPorts(const std::filesystem::path& sysClassTty) {
    std::vector<std::string> ports;
    std::error_code error;
    // With the error code, a missing or unreadable folder gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(sysClassTty, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsSerialName(name) || !std::filesystem::exists(entry.path() / "device", error)) continue;
        if (HasUart(entry.path())) ports.push_back("/dev/" + name);
    }
    // Plain text order: "/dev/ttyS10" comes before "/dev/ttyS2".
    std::sort(ports.begin(), ports.end());
    return ports;
}

std::vector<std::string> ParsePortList(std::string_view text) {
    std::vector<std::string> ports;
    std::string current;
    for (const char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // Empty pieces are dropped, so "a, b" gives two paths although two separators meet.
            // The clear is needed after the move, which leaves the text in an unspecified state.
            if (!current.empty()) ports.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) ports.push_back(std::move(current));
    return ports;
}

}  // namespace lumora::SerialPortList
