/*
 * Takes a device from unknown to onboarded: it announces itself, asks whether the server has taken
 * it in, and turns a customer code into a customer id. Nothing is stored here, so the caller has
 * to keep what the answers bring.
 */
#include "server/DeviceRegistration.h"

#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/RequestBodies.h"
#include "foundation/TextFormat.h"
#include "server/AdaptersHelper.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

namespace {

constexpr const char* kDeviceOs = "WINDOWS";

}  // namespace

std::optional<LumAddDevice> AddDeviceToRegister() {
    const AdaptersHelper::MacInfo mac = AdaptersHelper::GetMacInfo();
    const DeviceRegistrationBody body{LumUtility::GetDeviceIdentifier(), kDeviceOs, mac.WIFIMac, mac.EthernetMac};
    return HttpHelper::HttpPostService<LumAddDevice>(body, "/unregistered-device", LumUtility::GetCustomerID(), {},
                                                     true);
}

std::optional<LumOnBoarding> GetOnBoarding() {
    const std::string path = FormatText("/device/onboarding/{0}?time={1}",
                                        {LumUtility::GetDeviceIdentifier(), HttpHelper::TimeQueryValue()});
    // A GET has no body to hold the customer id, so it travels as a header, converted to text.
    const HttpHelper::HeaderList headers{{LumConstants::CUSTOMER_ID_KEY, std::to_string(LumUtility::GetCustomerID())}};
    return HttpHelper::HttpGetServiceResponse<LumOnBoarding>(path, headers);
}

std::optional<LumUniqueCustomerIdMask> GetUniqueCustomerIdMask(const std::string& customerCode) {
    // The customer id is passed as 0 because it is the very thing being asked for.
    return HttpHelper::HttpPostService<LumUniqueCustomerIdMask>(CustomerIdMaskBody{customerCode},
                                                                "/customer/id-from-mask", 0, {}, false);
}

}  // namespace lumora::APIHelper
