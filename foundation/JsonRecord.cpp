/*
 * Turns the discarded value that ParseOrDiscard gives for malformed text into an empty optional
 * plus a log line.
 */
#include "foundation/JsonRecord.h"

#include "foundation/JsonText.h"

namespace lumora::json {

std::optional<Json> Parse(const std::string& text, const std::string& what) {
    Json parsed = ParseOrDiscard(text);
    if (parsed.is_discarded()) {
        LogHelper::LogMessage("malformed JSON in " + what + " ignored");
        return std::nullopt;
    }
    return parsed;
}

}  // namespace lumora::json
