/*
 * Keeps third-party app packages up to date and reports their versions to the server. A pass first
 * stores the app records, then compares the offered packages with the stored version list,
 * downloads and checks the new ones, hands them to the companion program and finally uploads the
 * list. An app's version can also be reported from outside through SaveTPAVersionAndUpload. Both
 * ways read, change and rewrite the same stored list, so each holds VersionListLock from the read
 * to the save. The public functions that talk to the server log their exceptions instead of
 * passing them on.
 */
#include "control/TPAPackages.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "control/LumUtilityTPA.h"
#include "download/ResumableDownload.h"
#include "foundation/BackgroundWork.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityStorage.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"
#include "platform/CompanionLauncher.h"
#include "server/APIRequestHeader.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

namespace {

namespace fs = std::filesystem;
using C = LumConstants;

constexpr auto kUploadDelay = std::chrono::milliseconds{2000};
constexpr const char* kOnlyUpdate = "ONLY_UPDATE";
constexpr const char* kDeleteAndUpdate = "DELETE_AND_UPDATE";

// The envelope of "/tpapp".
struct TPAInfos {
    // Optional, so that an answer without a list can be told from one with an empty list; the
    // callers treat both as nothing to do.
    std::optional<std::vector<TPAInfo>> result;
    json::Json pagination;
    json::Json name;
    json::Json code;
    json::Json message;
};
LUM_JSON_RECORD(TPAInfos, result, pagination, name, code, message)

// The envelope of "/app-upgrade/tpa".
struct LumTPAUpgradeInfo {
    std::optional<std::vector<LumPackage>> result;
    json::Json pagination;
    json::Json name;
    std::optional<std::int32_t> code;
    json::Json message;
};
LUM_JSON_RECORD(LumTPAUpgradeInfo, result, pagination, name, code, message)

// The envelope of the version upload.
struct TPAAppVersionResponse {
    json::Json result;
    json::Json name;
    json::Json code;
    json::Json message;
};
LUM_JSON_RECORD(TPAAppVersionResponse, result, name, code, message)

// Held by whoever reads and rewrites the version list, so no pass or report overwrites another's.
std::mutex& VersionListLock() {
    static std::mutex lock;
    return lock;
}

fs::path TPAPackagesFolder() {
    const fs::path folder = LumUtility::LocalFolder() / C::TPA_PACKAGES_FOLDER_NAME;
    fs::create_directories(folder);
    return folder;
}

// Changes the app's entry in place or appends one, which keeps one entry per app. It works on the
// caller's copy, and nothing is stored until the caller saves the list.
void SetVersion(std::vector<TPAVersion>& versions, int tpaId, const std::optional<std::string>& version) {
    for (TPAVersion& entry : versions) {
        if (entry.tpAppId != tpaId) continue;
        entry.tpAppVersion = version;
        return;
    }
    versions.push_back({tpaId, version});
}

// Whether the package is to be installed: its app has none recorded, or a version that differs.
bool IsOfferedVersionNew(const std::vector<TPAVersion>& versions, const LumPackage& package) {
    for (const TPAVersion& entry : versions) {
        if (entry.tpAppId != package.tpappId.value_or(0)) continue;
        // Any difference counts, not just a higher version: with "2.0" recorded, an offered "1.9"
        // is installed. A blank offered version is ignored for an app that has an entry, while an
        // app without one gets the package regardless.
        return !LumUtility::IsBlankText(package.appVersion.value_or("")) && package.appVersion != entry.tpAppVersion;
    }
    return true;
}

// Unpacks the downloaded package and has the companion copy it into the app's content folder;
// false, logged, when it was not handed over.
bool HandOver(LumPackage package, const fs::path& contentFolder) {
    const std::string id = std::to_string(package.tpappId.value_or(0));
    const fs::path packages = TPAPackagesFolder();
    // The archive is looked up by the app id alone, so DownloadTPAPackage must have put it into
    // the same folder before.
    if (!LumUtility::GetUnZippedTPAPackage(packages, id)) {
        LogHelper::LogMessage(FormatText("Not able to Unzip package for tapId: {0}", {id}));
        return false;
    }
    // Launch is given just the command group, so the source and destination are left in the
    // settings, and that has to happen before the start.
    SettingsHelper::SaveLocalStorageValue(C::TPA_CONTENT_SOURCE_PATH, (packages / id).string());
    SettingsHelper::SaveLocalStorageValue(C::TPA_CONTENT_DESTINATION_PATH, contentFolder.string());
    // A missing update type becomes the update without deletion, and an unknown one ends there as
    // well, so content is deleted only on an explicit request.
    if (!package.updateType) package.updateType = kOnlyUpdate;
    const char* group = package.updateType == kDeleteAndUpdate ? C::GROUP_ACTION_TPA_DELETE_AND_UPDATE_COMMAND
                                                               : C::GROUP_ACTION_TPA_ONLY_UPDATE_COMMAND;
    if (!platform::CompanionLauncher::IsAvailable() || !platform::CompanionLauncher::Launch(group)) {
        LogHelper::LogMessage(FormatText("The companion could not be started to install the package of tapId: {0}", {id}));
        return false;
    }
    return true;
}

}  // namespace

void GetAllTPAInfos() {
    try {
        HttpHelper::HeaderList headers = APIRequestHeader(false);
        headers.emplace_back("customerId", std::to_string(LumUtility::GetCustomerID()));
        const auto answer = HttpHelper::HttpGetServiceResponse<TPAInfos>(
            "/tpapp?appOs=WINDOWS&time=" + HttpHelper::TimeQueryValue(), headers);
        // An empty answer leaves the app records saved earlier untouched, so packages can still be
        // matched to their folders.
        if (answer && answer->result && !answer->result->empty()) {
            LumUtility::SaveTPAInfo(*answer->result);
        } else {
            LogHelper::LogMessage("No records found from /tpapp API Response.");
        }
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "APIHelper.GetAllTPAPackageDetails");
    }
}

bool DownloadTPAPackage(const LumPackage& item) {
    const std::string name = FormatText(C::TPA_ZIP_FILE_NAME, {std::to_string(item.tpappId.value_or(0))});
    const fs::path file = TPAPackagesFolder() / name;
    if (LumUtility::IsBlankText(item.downloadLink.value_or(""))) {
        LogHelper::LogMessage("Blank download Url of the TPA package " + name);
        return false;
    }
    // A false return leaves whatever is in the folder alone; the file is removed here only after a
    // complete download fails its check.
    if (!DownloadResumable(*item.downloadLink, file, {item.appVersion.value_or(""), item.md5Hash.value_or("")},
                           "APIHelper.DownloadTPAPackage"))
        return false;
    const auto digest = LumUtility::GetMD5HashString(file, name);
    // Hex digits may come in either case, so both sides are lowered before they are compared. A
    // digest that could not be computed counts as a mismatch.
    if (digest && AsciiLowerCase(*digest) == AsciiLowerCase(item.md5Hash.value_or(""))) {
        LogHelper::LogMessage("Download TPA package in local successfully");
        return true;
    }
    // Removed so that a later attempt neither continues from nor unpacks a file with the wrong
    // content.
    fs::remove(file);
    LogHelper::LogMessage("Downloaded TPA package deleted due to MD5 mismatch");
    return false;
}

void GetAllTPAPackages() {
    try {
        const auto answer =
            HttpHelper::HttpGetServiceResponse<LumTPAUpgradeInfo>("/app-upgrade/tpa?time=" + HttpHelper::TimeQueryValue(),
                                                                  APIRequestHeader(false));
        if (!answer || !answer->result || answer->result->empty()) {
            LogHelper::LogMessage("No TPA packages available at server");
            return;
        }
        // Taken after the request but held through all downloads, so a version reported meanwhile
        // waits for the whole pass and is not overwritten by the save at its end. The mutex is not
        // recursive: nothing called in the loop may take it again.
        const std::lock_guard<std::mutex> versionList(VersionListLock());
        std::vector<TPAVersion> versions = LumUtility::ReadTPAVersions().value_or(std::vector<TPAVersion>{});
        for (const LumPackage& package : *answer->result) {
            const int id = package.tpappId.value_or(0);
            const auto app = LumUtility::ReadTPAInfoById(id);
            // The folder comes from the app record, not from the package, which is why
            // GetAllTPAInfos runs first in a pass. A package whose app is unknown is skipped and
            // the rest go on.
            if (!app || !app->windowsDirectoryToDownloadTPABuilds) {
                LogHelper::LogMessage(FormatText("Unable to get directory path for tapId: {0}", {std::to_string(id)}));
                continue;
            }
            // The configured directory is not used as it stands; without a folder from this call
            // the package is refused before anything is downloaded.
            const auto contentFolder = LumUtility::TPAContentFolder(*app->windowsDirectoryToDownloadTPABuilds);
            if (!contentFolder) {
                LogHelper::LogMessage(FormatText("Refused directory path \"{0}\" for tapId: {1}",
                                                 {*app->windowsDirectoryToDownloadTPABuilds, std::to_string(id)}));
                continue;
            }
            // The order matters: the download starts only for a version that differs. The one log
            // line therefore covers both an up-to-date app and a failed download.
            if (!IsOfferedVersionNew(versions, package) || !DownloadTPAPackage(package)) {
                LogHelper::LogMessage(
                    FormatText("Package Donwload failed or version up-to-date for: {0}", {std::to_string(id)}));
                continue;
            }
            // Recorded only after a successful hand-over, so a package that failed is offered
            // again in the next pass. As the list changes at once, a second entry with the same id
            // and version in this answer is skipped.
            if (HandOver(package, *contentFolder)) SetVersion(versions, id, package.appVersion);
        }
        LumUtility::SaveTPAVersions(versions);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "APIHelper.GetAllTPAPackages");
    }
}

bool UploadTPAVersion() {
    try {
        const auto versions = LumUtility::ReadTPAVersions();
        // Nothing to report counts as success, and no request is sent.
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

void GetAndSaveTPAPackage() {
    BackgroundWork::Start(
        [] {
            // Each step catches its own exceptions, so a failed request for the app records does
            // not keep the packages or the upload from running.
            GetAllTPAInfos();
            GetAllTPAPackages();
            UploadTPAVersion();
        },
        "APIHelper.GetAndSaveTPAPackage");
}

void SaveTPAVersionAndUpload(int tpaId, std::string tpaVersion) {
    // A blank version is dropped here, so it cannot replace a recorded one.
    if (LumUtility::IsBlankText(tpaVersion)) return;
    BackgroundWork::Start(
        [tpaId, tpaVersion = std::move(tpaVersion)] {
            LogHelper::LogMessage("SaveTPAVersionAndUpload calling from APIHelper");
            {
                // The inner block ends the lock before the delay and the upload, so a running pass
                // or another report is not held up by them.
                const std::lock_guard<std::mutex> versionList(VersionListLock());
                std::vector<TPAVersion> versions =
                    LumUtility::ReadTPAVersions().value_or(std::vector<TPAVersion>{});
                SetVersion(versions, tpaId, tpaVersion);
                LumUtility::SaveTPAVersions(versions);
            }
            std::this_thread::sleep_for(kUploadDelay);
            // Reads the stored list again, so it also sends versions that others saved during the
            // delay.
            UploadTPAVersion();
        },
        "APIHelper.UpdateTPAPackageVersionToLocal");
}

}  // namespace lumora::APIHelper
