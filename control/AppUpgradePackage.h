#pragma once

#include <optional>
#include <string>

#include "foundation/JsonRecord.h"

namespace lumora {

// An upgrade package the server offers (the player's own, or a third-party app's).
struct LumPackage {
    std::optional<std::int32_t> tpappId;
    std::optional<std::string> downloadLink;
    std::optional<std::string> md5Hash;
    std::optional<std::string> appVersion;
    std::optional<std::string> androidFileName;
    std::optional<std::string> windowsFileName;
    std::optional<std::string> updateType;
};
LUM_JSON_RECORD(LumPackage, tpappId, downloadLink, md5Hash, appVersion, androidFileName, windowsFileName, updateType)

// The answer of "/app-upgrade/download2".
struct LumAutoUpgrade {
    std::optional<LumPackage> result;
    json::Json pagination;
    json::Json name;
    std::optional<std::int32_t> code;
    json::Json message;
};
LUM_JSON_RECORD(LumAutoUpgrade, result, pagination, name, code, message)

namespace APIHelper {

// Asks the server for the newest package of the player; when it is newer than the downloaded or
// installed version, downloads it into the local folder (resuming a partial copy), checks its MD5
// digest and leaves the upgrade flags for the install step. The package name when a newer one was
// offered (also when its download failed), else none. Blocking.
std::optional<std::string> GetLatestAppPackage();

}  // namespace APIHelper

}  // namespace lumora
