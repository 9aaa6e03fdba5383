#include "foundation/LumCommandNotification.h"

namespace lumora {

std::optional<LumCommandNotification> ParseCommandNotification(const std::string& text) {
    const std::optional<json::Json> parsed = json::Parse(text, "command message");
    if (!parsed) return std::nullopt;
    if (!parsed->is_object()) {
        LogHelper::LogMessage("A command message is not a JSON object; ignored");
        return std::nullopt;
    }
    return parsed->get<LumCommandNotification>();
}

}  // namespace lumora
