#pragma once

#include <optional>
#include <string>

#include "foundation/DeviceRecords.h"
#include "server/DeviceOperationRecords.h"

// The server operations of a device that is not yet onboarded. None carries the bearer token; each
// blocks on its request (call it from the thread pool). A failed request gives none; other failures
// reach the caller.
namespace lumora::APIHelper {

// POST "/unregistered-device" with the device identifier, "WINDOWS" and the Wi-Fi and Ethernet
// addresses ("NA" without such an adapter); "customerID" is sent when a customer id is stored. The
// answer is read whatever its status, so a refusal arrives with its code and message.
std::optional<LumAddDevice> AddDeviceToRegister();

// GET "/device/onboarding/{device identifier}" with the header "customerId": whether the server has
// onboarded the device, and its server id.
std::optional<LumOnBoarding> GetOnBoarding();

// POST "/customer/id-from-mask" with the customer code as typed; read only for status 200.
std::optional<LumUniqueCustomerIdMask> GetUniqueCustomerIdMask(const std::string& customerCode);

}  // namespace lumora::APIHelper
