/*
 * Asks the server for the newest package of the player, fetches it into the local folder and, once
 * its MD5 digest matches the offered one, records it in local settings for the install step. The
 * settings carry the state from call to call: whether the check failed, which package is being
 * fetched, and the values that describe a verified one. A version that is not newer, an unsafe
 * name, a download already under way or a digest refused earlier ends the call before any transfer
 * starts. Exceptions from the check or the transfer are logged and become an empty result.
 */
#include "control/AppUpgradePackage.h"

#include <stdexcept>

#include "download/DownloadBookkeeping.h"
#include "download/ResumableDownload.h"
#include "foundation/AppUpgradeRefusal.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityStorage.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextCase.h"
#include "server/APIRequestHeader.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

namespace {

using C = LumConstants;

void SetApiFailed(bool failed) {
    SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_PACKAGE_API_FAILED, std::string(failed ? "true" : "false"));
}

}  // namespace

std::optional<std::string> GetLatestAppPackage() {
    // Turns true only after this call has stored the downloading name, so the catch block removes
    // its own marker and leaves alone one that was there before.
    bool marked = false;
    try {
        LogHelper::LogMessage("Checking if new app upgrade package available");
        const auto answer = HttpHelper::HttpGetServiceResponse<LumAutoUpgrade>(
            "/app-upgrade/download2?os=WINDOWS&time=" + HttpHelper::TimeQueryValue(), APIRequestHeader(false));
        // A missing body, a missing result and a blank link all count as a failed check. Past this
        // test downloadLink holds a value, which the dereference in the download call relies on.
        if (!answer || !answer->result || LumUtility::IsBlankText(answer->result->downloadLink.value_or(""))) {
            LogHelper::LogMessage("No download link in /app-upgrade API Response.");
            SetApiFailed(true);
            return std::nullopt;
        }
        const LumPackage& package = *answer->result;
        LogHelper::LogMessage("App upgrade check API returned Download URL");
        SetApiFailed(false);
        if (!LumUtility::IsVersionGreater(package.appVersion)) return std::nullopt;
        const std::string name = package.windowsFileName.value_or("");
        // The name comes from the server and is joined to the local folder below, so it is checked
        // before any path is built from it. The throw ends in the catch block, which sets the
        // failure flag again.
        if (!LumUtility::IsSafeName(name)) throw std::runtime_error("unusable package file name \"" + name + "\"");
        if (LumUtility::IsPackageDownloading(name)) return name;
        // Both digests are lower-cased before they are compared, so an offered "9AF0" agrees with
        // a computed "9af0".
        const std::string offeredDigest = AsciiLowerCase(package.md5Hash.value_or(""));
        if (AppUpgradeRefusal::IsRefused(offeredDigest)) {
            LogHelper::LogMessage("The app package " + name + " with digest " + offeredDigest +
                                  " was refused; it is fetched again when the server offers another digest");
            return std::nullopt;
        }
        SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_PACKAGE_DOWNLOADING_NAME, name);
        marked = true;
        if (DownloadResumable(*package.downloadLink, LumUtility::LocalFolder() / name,
                              {package.appVersion.value_or(""), package.md5Hash.value_or("")},
                              "APIHelper.GetLatestAppPackage")) {
            const auto digest = LumUtility::GetMD5HashString(LumUtility::LocalFolder() / name, name);
            if (digest && AsciiLowerCase(*digest) == offeredDigest) {
                SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_NEW_VERSION_AVAILABLE, std::string("true"));
                SettingsHelper::SaveLocalStorageValue(C::SETTING_DOWNLOADED_APP_VERSION, package.appVersion.value_or(""));
                SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_PACKAGE_ZIP_FILE_NAME, name);
                SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_PACKAGE_DIGEST, offeredDigest);
                LogHelper::LogMessage("Download package in local successfully");
            } else {
                // The file is removed and its digest remembered as refused, so the next call with
                // the same offer stops at the IsRefused test instead of fetching it again.
                LumUtility::DeleteSelectedItem(name);
                SetApiFailed(true);
                AppUpgradeRefusal::RefuseDigest(offeredDigest, false);
                LogHelper::ExceptionLogging(std::runtime_error("App upgrade refused: the package " + name +
                                                               " does not match its digest " + offeredDigest +
                                                               " (it has " + digest.value_or("none") + ")"),
                                            "APIHelper.GetLatestAppPackage");
            }
        }
        // Reached after a verified, a mismatched and an unsuccessful transfer alike. The returned
        // name therefore says that a package was offered; the settings saved above say that it is
        // ready.
        SettingsHelper::RemoveLocalStorageKey(C::SETTING_APP_PACKAGE_DOWNLOADING_NAME);
        return name;
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "APIHelper.GetLatestAppPackage");
        SetApiFailed(true);
        if (marked) SettingsHelper::RemoveLocalStorageKey(C::SETTING_APP_PACKAGE_DOWNLOADING_NAME);
        return std::nullopt;
    }
}

}  // namespace lumora::APIHelper
