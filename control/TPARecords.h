#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/JsonRecord.h"

namespace lumora {

// One third-party app registered for the customer.
struct TPAInfo {
    std::int32_t tpappId = 0;
    std::int32_t customerId = 0;
    std::optional<std::string> tpappName;
    std::optional<std::string> tpappDescription;
    std::optional<std::string> appOs;
    std::optional<std::string> deeplinkSchema;
    std::optional<std::string> windowsDirectoryToDownloadTPABuilds;
    std::optional<std::string> androidAppApplicationId;
};
LUM_JSON_RECORD(TPAInfo, tpappId, customerId, tpappName, tpappDescription, appOs, deeplinkSchema,
                windowsDirectoryToDownloadTPABuilds, androidAppApplicationId)

// The version a third-party app reported or was installed with.
struct TPAVersion {
    std::int32_t tpAppId = 0;
    std::optional<std::string> tpAppVersion;
};
LUM_JSON_RECORD(TPAVersion, tpAppId, tpAppVersion)

}  // namespace lumora
