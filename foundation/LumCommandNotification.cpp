/*
 * Reads a command message in three steps, each returning std::nullopt on failure: parse the text,
 * require a JSON object, then fill the fields, where an unreadable value throws and is logged as
 * ignored.
 */
#include "foundation/LumCommandNotification.h"

namespace lumora {

std::optional<LumCommandNotification> ParseCommandNotification(const std::string& text) {
    const std::optional<json::Json> parsed = json::Parse(text, "command message");
    if (!parsed) return std::nullopt;
    if (!parsed->is_object()) {
        LogHelper::LogMessage("A command message is not a JSON object; ignored");
        return std::nullopt;
    }
    try {
        return parsed->get<LumCommandNotification>();
    } catch (const nlohmann::json::exception& error) {
        LogHelper::LogMessage(std::string("A command message cannot be read; ignored: ") + error.what());
        return std::nullopt;
    }
}

}  // namespace lumora
