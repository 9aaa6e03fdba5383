#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "control/TPARecords.h"
#include "foundation/LumConstants.h"
#include "platform/Task.h"

// The third-party-app registry ("TPADetails/TPAInfo.txt", "TPADetails/TPAVersionList.txt"), the
// unpacking of their packages and the launches that talk to them. Blocking and on any thread, but for
// the version round.
namespace lumora::LumUtility {

void SaveTPAInfo(const std::vector<TPAInfo>& data);
// None when the file is missing or empty.
std::optional<std::vector<TPAInfo>> ReadAllTPAInfos();
std::optional<TPAInfo> ReadTPAInfoById(int tpaId);
// The first app whose scheme equals schema ignoring letter case.
std::optional<TPAInfo> ReadTPAInfoByDeeplinkSchema(const std::string& schema);
void SaveTPAVersions(const std::vector<TPAVersion>& data);
std::optional<std::vector<TPAVersion>> ReadTPAVersions();

// Unpacks "<tpaId>.zip" of the folder into a fresh sub-folder named tpaId; every entry stays inside
// it. False (logged) on failure; the sub-folder then stays as it was.
bool GetUnZippedTPAPackage(const std::filesystem::path& tpaPackagesFolder, const std::string& tpaId);

// Where the content of an app whose directory is that server text goes: its folder names, below
// "TPAContent" of the local folder (a drive and separators of either kind dropped). None when the
// text names no folder or a name would climb out ("..").
std::optional<std::filesystem::path> TPAContentFolder(const std::string& directory);

// Opens the address with its desktop handler when one is registered; false otherwise (nothing logged).
bool LaunchURL(const std::string& strLaunchURL);
// Asks the app of that scheme to report its version ("scheme://request").
bool RequestTPA(const std::string& protocol);
// Asks every registered app in turn, gap apart: the requests run on the pool, the gaps are dispatcher
// delays. UI thread.
platform::Task<bool> RequestAllTPAs(std::chrono::milliseconds gap = std::chrono::seconds{LumConstants::TPA_REQUEST_GAP});
// Tells the app to take the screen ("launch") or only to report ("info"); a refused scheme or a
// launch that failed shows "Requested app not available" when asked to.
bool NotifyTPA(const std::string& protocol, bool isLaunch, bool showUnavailableToast);

}  // namespace lumora::LumUtility
