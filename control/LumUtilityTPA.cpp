/*
 * Keeps the registry of third-party apps as JSON text files, unpacks their packages, works out
 * where their content belongs and talks to them through addresses of their own scheme. Lookups
 * read the stored list afresh on each call, so this code holds no cached copy that could drift
 * from the files. Version requests and launch or info notices both build an address and go through
 * LaunchURL, which tests scheme and handler before it launches. Package ids and content folder
 * names pass IsSafeName before they become part of a path.
 */
#include "control/LumUtilityTPA.h"

#include <algorithm>
#include <cctype>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"
#include "platform/UriLauncher.h"

namespace lumora::LumUtility {

namespace {

namespace fs = std::filesystem;
using C = LumConstants;

// Writes the vector as one JSON text. The readers parse the file as one whole list, so data has to
// be the complete list and not just the changed entries.
template <typename T>
void SaveList(const std::vector<T>& data, const char* fileName) {
    const json::Json list = data;
    SaveStringToTextFile(list.dump(), fileName, C::JSON_FOLDER_NAME_FOR_TPA_DETAILS);
}

}  // namespace

void SaveTPAInfo(const std::vector<TPAInfo>& data) { SaveList(data, C::JSON_FILE_NAME_FOR_TPA_INFO); }

std::optional<std::vector<TPAInfo>> ReadAllTPAInfos() {
    return ReadJsonFromTextFile<std::vector<TPAInfo>>(C::JSON_FILE_NAME_FOR_TPA_INFO, C::JSON_FOLDER_NAME_FOR_TPA_DETAILS);
}

std::optional<TPAInfo> ReadTPAInfoById(int tpaId) {
    const auto apps = ReadAllTPAInfos();
    if (!apps) return std::nullopt;
    for (const TPAInfo& app : *apps) {
        if (app.tpappId == tpaId) return app;
    }
    return std::nullopt;
}

// An app without a scheme is skipped before the comparison, so it does not match even when schema
// is empty.
std::optional<TPAInfo> ReadTPAInfoByDeeplinkSchema(const std::string& schema) {
    const auto apps = ReadAllTPAInfos();
    if (!apps) return std::nullopt;
    for (const TPAInfo& app : *apps) {
        if (app.deeplinkSchema && AsciiLowerCase(*app.deeplinkSchema) == AsciiLowerCase(schema)) return app;
    }
    return std::nullopt;
}

void SaveTPAVersions(const std::vector<TPAVersion>& data) { SaveList(data, C::JSON_FILE_NAME_FOR_TPA_VERSION_LIST); }

std::optional<std::vector<TPAVersion>> ReadTPAVersions() {
    return ReadJsonFromTextFile<std::vector<TPAVersion>>(C::JSON_FILE_NAME_FOR_TPA_VERSION_LIST,
                                                         C::JSON_FOLDER_NAME_FOR_TPA_DETAILS);
}

bool GetUnZippedTPAPackage(const fs::path& tpaPackagesFolder, const std::string& tpaId) {
    try {
        // The id becomes part of the archive name, the staging folder and the folder that
        // remove_all deletes, so it is checked before any of these paths exist.
        if (!IsSafeName(tpaId)) throw std::invalid_argument("third-party-app id \"" + tpaId + "\" is not a folder name");
        const fs::path archive = tpaPackagesFolder / FormatText(C::TPA_ZIP_FILE_NAME, {tpaId});
        if (!fs::is_regular_file(archive)) throw std::runtime_error("package " + archive.string() + " is missing");
        // Extraction goes to a sibling folder first: id "12" is unpacked into "12.unpacking" and
        // only then takes the place of "12". An archive that fails halfway leaves the previous
        // content untouched.
        const fs::path staging = tpaPackagesFolder / (tpaId + ".unpacking");
        ExtractArchiveInto(archive, staging);
        // The old folder has to go first, as rename does not replace a directory that has entries.
        // When there is none yet, remove_all does nothing and the first unpacking takes the same
        // path.
        fs::remove_all(tpaPackagesFolder / tpaId);
        fs::rename(staging, tpaPackagesFolder / tpaId);
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.GetUnZippedTPAFile");
        return false;
    }
}

// Walks the text name by name and appends the accepted ones. For "C:\Apps//Menu" the names are
// "C:", "Apps", an empty one and "Menu"; the first and third are skipped, which leaves "Apps/Menu"
// below the content folder.
std::optional<fs::path> TPAContentFolder(const std::string& directory) {
    fs::path folder = LocalFolder() / C::TPA_CONTENT_FOLDER_NAME;
    bool namesFolder = false;
    std::size_t start = 0;
    while (start <= directory.size()) {
        // When no separator is left, find_first_of gives npos, which min caps at the text's size.
        // The next start is then size + 1, and the loop ends.
        const std::size_t end = std::min(directory.find_first_of("/\\", start), directory.size());
        const std::string name = directory.substr(start, end - start);
        // Only the very first name can be a drive, so this is worked out before start moves on; a
        // later "C:" has to pass IsSafeName. The cast is needed because isalpha is undefined for
        // negative char values.
        const bool drive = start == 0 && name.size() == 2 && std::isalpha(static_cast<unsigned char>(name[0])) &&
                           name[1] == ':';
        start = end + 1;
        if (name.empty() || name == "." || drive) continue;
        if (!IsSafeName(name)) return std::nullopt;
        folder /= name;
        namesFolder = true;
    }
    // Without this test, text such as "C:\" or "." would yield the shared content folder itself
    // instead of a folder of one app.
    if (!namesFolder) return std::nullopt;
    return folder;
}

bool LaunchURL(const std::string& strLaunchURL) {
    if (platform::UriLauncher::SchemeOf(strLaunchURL).empty()) {
        LogHelper::LogMessage("LumUtility.LaunchURL: refused an address without a valid scheme: " + strLaunchURL);
        return false;
    }
    if (!platform::UriLauncher::HasHandler(strLaunchURL)) return false;
    return platform::UriLauncher::Launch(strLaunchURL);
}

bool RequestTPA(const std::string& protocol) {
    try {
        return LaunchURL(protocol + "://" + C::TPA_PROTOCOL_HOST_REQUEST);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.RequestTPA");
        return false;
    }
}

platform::Task<bool> RequestAllTPAs(std::chrono::milliseconds gap) {
    try {
        auto readApps = [] { return ReadAllTPAInfos(); };
        const auto apps = co_await platform::RunOnPool(readApps);
        if (!apps) co_return true;
        for (std::size_t i = 0; i < apps->size(); ++i) {
            // The closure owns a copy of the scheme and is a named local, so it stays alive in the
            // coroutine frame while the pool runs it. The outcome of the request is dropped: one
            // app that cannot be reached does not stop the round.
            auto request = [schema = (*apps)[i].deeplinkSchema.value_or("")] { return RequestTPA(schema); };
            co_await platform::RunOnPool(request);
            // The wait falls between requests and not after the last one, so three apps take two
            // gaps.
            if (i + 1 < apps->size()) co_await platform::Delay(gap);
        }
        co_return true;
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.RequestAllTPAs");
        co_return false;
    }
}

bool NotifyTPA(const std::string& protocol, bool isLaunch, bool showUnavailableToast) {
    try {
        const std::string timeout = platform::ToText(
            SettingsHelper::ReadSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_NOACTION_TIMEOUT_INSECONDS_KEY, false));
        const std::string address =
            FormatText("{0}://{1}?deviceId={2}&timeoutInSeconds={3}",
                       {protocol, isLaunch ? C::TPA_PROTOCOL_HOST_LAUNCH : C::TPA_PROTOCOL_HOST_INFO,
                        std::to_string(GetServerDeviceId()), timeout});
        const bool ok = LaunchURL(address);
        // The toast answers a launch that returned false; an exception goes to the catch block and
        // is only logged.
        if (!ok && showUnavailableToast) ShowToast(C::APP_NAME, C::TPA_PROTOCOL_UNAVAILABLE_MESSAGE);
        return ok;
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.NotifyTPA");
        return false;
    }
}

}  // namespace lumora::LumUtility
