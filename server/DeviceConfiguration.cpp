/*
 * Three blocking calls that an onboarded device makes about itself, each built from a path, a
 * record type and the shared HTTP helpers. Only the device record is stored here; the other two
 * answers go straight back to the caller, who decides what to keep.
 */
#include "server/DeviceConfiguration.h"

#include <stdexcept>

#include "foundation/LumUtilityIdentity.h"
#include "foundation/RequestBodies.h"
#include "foundation/TextFormat.h"
#include "server/APIRequestHeader.h"
#include "server/DeviceOperationRecords.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

std::optional<LumDeviceConfigurations> GetDeviceConfig() {
    const std::string path =
        FormatText("/deviceConfig?deviceIds={0}&time={1}",
                   {std::to_string(LumUtility::GetServerDeviceId()), HttpHelper::TimeQueryValue()});
    return HttpHelper::HttpGetServiceResponse<LumDeviceConfigurations>(path, APIRequestHeader(false));
}

void GetDeviceMePanelDetails() {
    const auto answer = HttpHelper::HttpGetServiceResponse<LumDeviceMe>("/device/me", APIRequestHeader(false));
    // An answer without a result counts as a failure too. Throwing before SaveDeviceModel leaves
    // the stored model as it was.
    if (!answer || !answer->result) throw std::runtime_error("No device record came back from /device/me");
    LumUtility::SaveDeviceModel(*answer->result);
}

std::optional<LumResponse> AddDeviceToLocalServer(const std::string& localIP) {
    return HttpHelper::HttpPutServiceResponse<LumResponse>("/device/set-local-server", LocalServerBody{localIP}, {},
                                                           true);
}

}  // namespace lumora::APIHelper
