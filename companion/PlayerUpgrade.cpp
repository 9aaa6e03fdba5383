/*
 * Takes the player from an unpacked package to a running new version, or back to the version
 * before. The package is installed beside the old version, the running player is replaced through
 * the "current" link, and the new process is watched until it records its own pid in the settings,
 * which both processes share. Older versions are removed after that proof and not earlier, since a
 * rollback needs the previous one. Failures of the installation and of the starts both end in a
 * refusal of the package's digest.
 */
#include "companion/PlayerUpgrade.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "companion/AppInstaller.h"
#include "companion/CompanionLog.h"
#include "companion/PlayerProcess.h"
#include "foundation/AppUpgradeRefusal.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/AppPaths.h"

namespace lumora::companion {

namespace {

namespace fs = std::filesystem;
using C = LumConstants;

constexpr auto kSelfCheckPatience = std::chrono::seconds{20};
constexpr auto kPlayerStopPatience = std::chrono::seconds{30};
// A version shows its first page within this, or it counts as not come up.
constexpr auto kComingUpBound = std::chrono::minutes{2};
constexpr auto kComingUpPoll = std::chrono::milliseconds{200};
// A start that hangs takes the bound of two minutes plus up to five seconds for the kill, so two
// of them delay the rollback by a little over four minutes.
constexpr int kStartsBeforeRollback = 2;

std::string StoredText(const char* key) { return platform::ToText(SettingsHelper::GetLocalStorageValue(key)); }

// Callers pass the digest they read at the start, so this does not depend on the package's
// settings still being there. The result is Failed in each case, for the caller to return
// directly.
ActionResult Refuse(const std::string& reason, const std::string& digest, bool lasting) {
    CompanionLog(reason);
    AppUpgradeRefusal::RefuseDigest(digest, lasting);
    AppUpgradeRefusal::DropPackage();
    AppUpgradeRefusal::HandOver(reason);
    return ActionResult::Failed;
}

// Whether the started player shows its first page (it records its process id then) before it ends
// or the bound passes; one that hangs is killed.
bool ComesUp(pid_t player) {
    const std::string id = std::to_string(player);
    const auto deadline = std::chrono::steady_clock::now() + kComingUpBound;
    // The record is looked at before the process, so a player that showed its page and ended right
    // after still counts as come up.
    while (StoredText(C::SETTING_APP_STARTED_PROCESS_ID) != id) {
        if (HasEnded(player)) {
            CompanionLog("the new player ended at its start");
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            CompanionLog("the new player showed no page in time; it is killed");
            Kill(player);
            return false;
        }
        std::this_thread::sleep_for(kComingUpPoll);
    }
    return true;
}

}  // namespace

ActionResult UpgradePlayer(pid_t runningPlayer) {
    const std::string version = StoredText(C::SETTING_DOWNLOADED_APP_VERSION);
    const std::string digest = StoredText(C::SETTING_APP_PACKAGE_DIGEST);
    const fs::path oldPlayer = platform::AppPaths::ExecutableFolder() / "lumora";
    Installation installation;
    try {
        installation = InstallPackage(LumUtility::LocalFolder() / C::UPGRADE_PACKAGE,
                                      platform::AppPaths::ExecutableFolder().parent_path(), version,
                                      kSelfCheckPatience);
    } catch (const std::exception& failure) {
        return Refuse("version " + version + " was not installed: " + failure.what(), digest, false);
    }
    AppUpgradeRefusal::ClearPackage();
    CompanionLog("version " + version + " installed; the player starts in it");

    const fs::path player = installation.root / "current" / "bin" / "lumora";
    // A record left by an earlier player could hold the same number as the new pid and pass for a
    // first page, so it goes before the start.
    SettingsHelper::RemoveLocalStorageKey(C::SETTING_APP_STARTED_PROCESS_ID);
    std::optional<pid_t> started = RestartPlayer(runningPlayer, oldPlayer, player, kPlayerStopPatience);
    // No new process has two causes. Here the old player still runs, so nothing is tried further;
    // if it has ended, the loop below counts the missing start as the first failed one.
    if (!started && !HasEnded(runningPlayer)) {
        CompanionLog("the player was not restarted; version " + version + " starts at its next start");
        return ActionResult::Done;
    }
    // With a limit of 2: start 1 fails, the player is started again, start 2 fails, and the loop
    // breaks before a third start.
    for (int start = 1;; ++start) {
        if (started && ComesUp(*started)) {
            RemoveOtherVersions(installation.root, installation.installed, installation.previous);
            SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_UPGRADE_INSTALLED, version);
            return ActionResult::Done;
        }
        if (start == kStartsBeforeRollback) break;
        started = StartPlayer(player);
    }
    // The link is switched before the folder is removed, so that "current" does not name a version
    // that is gone.
    SwitchCurrent(installation.root, installation.previous);
    std::error_code ignored;
    fs::remove_all(installation.root / installation.installed, ignored);
    // The reason is handed over before the old version starts, so that it is there for that player
    // to report. Unlike a failed installation, this refusal is a lasting one.
    const ActionResult result = Refuse("version " + version + " did not come up at " +
                                           std::to_string(kStartsBeforeRollback) + " starts in a row; version " +
                                           installation.previous + " runs again",
                                       digest, true);
    // The same path as before, but it runs through "current" and so now leads to the previous
    // version.
    StartPlayer(player);
    return result;
}

}  // namespace lumora::companion
