#include "control/TPAPackages.h"

#include <chrono>
#include <thread>

#include "control/LumUtilityTPA.h"
#include "foundation/BackgroundWork.h"
#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "server/APIRequestHeader.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

namespace {

constexpr auto kUploadDelay = std::chrono::milliseconds{2000};

// The envelope of the version upload.
struct TPAAppVersionResponse {
    json::Json result;
    json::Json name;
    json::Json code;
    json::Json message;
};
LUM_JSON_RECORD(TPAAppVersionResponse, result, name, code, message)

}  // namespace

bool UploadTPAVersion() {
    try {
        const auto versions = LumUtility::ReadTPAVersions();
        if (!versions || versions->empty()) return true;
        const json::Json body = *versions;
        return HttpHelper::HttpPutServiceResponse<TPAAppVersionResponse>(
                   "/tpa/versions?time=" + HttpHelper::TimeQueryValue(), body, APIRequestHeader(false), true)
            .has_value();
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "APIHelper.UploadTPAVersion");
        return false;
    }
}

void SaveTPAVersionAndUpload(int tpaId, std::string tpaVersion) {
    if (LumUtility::IsBlankText(tpaVersion)) return;
    BackgroundWork::Start(
        [tpaId, tpaVersion = std::move(tpaVersion)] {
            LogHelper::LogMessage("SaveTPAVersionAndUpload calling from APIHelper");
            std::vector<TPAVersion> versions = LumUtility::ReadTPAVersions().value_or(std::vector<TPAVersion>{});
            bool found = false;
            for (TPAVersion& version : versions) {
                if (version.tpAppId != tpaId) continue;
                version.tpAppVersion = tpaVersion;
                found = true;
            }
            if (!found) versions.push_back({tpaId, tpaVersion});
            LumUtility::SaveTPAVersions(versions);
            std::this_thread::sleep_for(kUploadDelay);
            UploadTPAVersion();
        },
        "APIHelper.UpdateTPAPackageVersionToLocal");
}

}  // namespace lumora::APIHelper
