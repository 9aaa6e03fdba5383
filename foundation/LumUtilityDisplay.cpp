/*
 * Reads the connector status files of the Linux graphics system to tell whether a display is
 * attached. The first status other than "disconnected" settles the answer, so "unknown" counts as
 * connected.
 */
#include "foundation/LumUtilityDisplay.h"

#include <fstream>
#include <optional>
#include <string>

namespace lumora::LumUtility {

namespace {

// A connector is an entry such as "card0-HDMI-A-1" with a "status" file.
std::optional<std::string> ConnectorStatus(const std::filesystem::path& connector) {
    const std::string name = connector.filename().string();
    // Skips entries such as "card0" itself, which has no dash.
    if (name.rfind("card", 0) != 0 || name.find('-') == std::string::npos) return std::nullopt;
    std::ifstream file(connector / "status");
    std::string status;
    if (!(file >> status)) return std::nullopt;
    return status;
}

}  // namespace

bool IsOutputDisplayConnected(const std::filesystem::path& drmFolder) {
    std::error_code error;
    bool anyConnector = false;
    // A folder that cannot be opened gives an empty loop, and the result is then true.
    for (const auto& entry : std::filesystem::directory_iterator(drmFolder, error)) {
        const auto status = ConnectorStatus(entry.path());
        if (!status) continue;
        if (*status != "disconnected") return true;
        anyConnector = true;
    }
    return !anyConnector;
}

}  // namespace lumora::LumUtility
