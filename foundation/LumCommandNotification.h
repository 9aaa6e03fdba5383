#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/JsonRecord.h"

namespace lumora {

// A remote command message as the server sends it over AMQP or push. Keys not listed are ignored;
// a missing key leaves the field empty (or 0); an integer of the wrong type or out of its field's
// range makes the message unreadable.
struct LumCommandNotification {
    // Acknowledgements are sent only when it is above 0.
    std::optional<std::int32_t> messageId;
    // The command, a PushNotificationActionType value.
    std::int32_t pushId = 0;
    std::int32_t deviceId = 0;
    // The one panel of the single-panel commands.
    std::optional<std::int32_t> panelId;
    // Unix time stamp in milliseconds.
    std::optional<std::int64_t> timeOfSendingPush;
    // Lifetime counted from timeOfSendingPush.
    std::optional<std::int64_t> expiryInMilliseconds;
    std::optional<std::string> uniqueRequestId;
    std::optional<std::string> batchId;
    std::optional<std::int32_t> contentId;
    std::optional<bool> instantAppUpgrade;
};
LUM_JSON_STRICT_FIELDS(LumCommandNotification, "messageId", "pushId", "deviceId", "panelId", "timeOfSendingPush",
                       "expiryInMilliseconds", "contentId")
LUM_JSON_RECORD(LumCommandNotification, messageId, pushId, deviceId, panelId, timeOfSendingPush, expiryInMilliseconds,
                uniqueRequestId, batchId, contentId, instantAppUpgrade)

// The message of a delivery or notification text; std::nullopt, with a log line, when the text is
// not a JSON object or not a readable message.
std::optional<LumCommandNotification> ParseCommandNotification(const std::string& text);

}  // namespace lumora
