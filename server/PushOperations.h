#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/DeviceRecords.h"

// The server operations of the remote commands: the acknowledgement of a command and the
// registration of the push channel's address. Each blocks on its request (call it from the pool)
// and gives none when the request fails.
namespace lumora::APIHelper {

// PUT "/push/acknowledge" with {"messageId", "deviceId", "pushId", "acknowledgement"}, the bearer
// token added; ack is "RECEIVED", "DONE" or "NOT_DONE".
std::optional<LumResponse> NotificationsAcknowledged(std::int32_t msgId, std::int32_t devID, std::int32_t pID,
                                                     const std::string& ack);

// PUT "/push/v2/device" with {"pushRegsitrationId": uri} and the headers "customerId", "deviceId",
// "ClientGeneratedDeviceIdentifier" and, when a token is stored, "Authorization".
std::optional<LumPushRegistration> RegisterChannelURI(const std::string& uri);

}  // namespace lumora::APIHelper
