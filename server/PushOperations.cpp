/*
 * Sends two PUT requests for remote commands, each with its own way of passing credentials.
 * NotificationsAcknowledged passes no headers and sets the last argument to true, while
 * RegisterChannelURI builds its identity and bearer headers itself and sets it to false.
 */
#include "server/PushOperations.h"

#include "foundation/LumUtilityIdentity.h"
#include "foundation/RequestBodies.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

std::optional<LumResponse> NotificationsAcknowledged(std::int32_t msgId, std::int32_t devID, std::int32_t pID,
                                                     const std::string& ack) {
    const CommandAcknowledgementBody body{msgId, devID, pID, ack};
    return HttpHelper::HttpPutServiceResponse<LumResponse>("/push/acknowledge", body, {}, true);
}

std::optional<LumPushRegistration> RegisterChannelURI(const std::string& uri) {
    HttpHelper::HeaderList headers{
        {"customerId", std::to_string(LumUtility::GetCustomerID())},
        {"deviceId", std::to_string(LumUtility::GetServerDeviceId())},
        {"ClientGeneratedDeviceIdentifier", LumUtility::GetDeviceIdentifier()},
    };
    const std::string token = LumUtility::GetAuthToken();
    // An empty token adds no Authorization header at all, rather than a "Bearer " value with
    // nothing after it; the registration is still sent.
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + token);
    return HttpHelper::HttpPutServiceResponse<LumPushRegistration>("/push/v2/device", PushRegistrationBody{uri}, headers,
                                                                   false);
}

}  // namespace lumora::APIHelper
