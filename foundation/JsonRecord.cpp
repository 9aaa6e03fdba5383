#include "foundation/JsonRecord.h"

namespace lumora::json {

std::optional<Json> Parse(const std::string& text, const std::string& what) {
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        LogHelper::LogMessage("malformed JSON in " + what + " ignored");
        return std::nullopt;
    }
    return parsed;
}

}  // namespace lumora::json
