/*
 * Runs the app upgrade and the task schedule changes by starting a separate companion process with
 * an action group. CheckAppUpgrade decides whether an upgrade may run, then InstallPackage claims
 * the package folder and HandOverPackage unpacks the archive and starts the companion. Results
 * come back through local storage and AppUpgradeRefusal, and ReportUpgradeOutcome logs them both
 * when the companion exits and at the start of the next check. Two guards overlap: one covers a
 * single check, the other lasts until the companion has exited.
 */
#include <atomic>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "foundation/AppUpgradeRefusal.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/SettingsHelper.h"
#include "platform/CompanionLauncher.h"
#include "player/App.h"

namespace lumora {
namespace {

using C = LumConstants;

const char* BooleanText(bool value) { return value ? "True" : "False"; }

bool StoredBoolean(const char* key) { return platform::ToBoolean(SettingsHelper::GetLocalStorageValue(key)); }

// Starts the companion with the group; throws when it could not be started. The result is named:
// GCC 12 miscompiles a co_await on a temporary argument inside the condition of an if that throws.
platform::Task<void> LaunchCompanion(const char* groupId, std::function<void()> onExit = {}) {
    // The exit callback is passed along with the start, so it is in place however soon the
    // companion ends.
    const bool started = co_await platform::CompanionLauncher::LaunchAsync(groupId, std::move(onExit));
    if (!started) throw std::runtime_error(std::string("The companion process could not be started for ") + groupId);
}

// Starts the companion with the group when it is installed, else nothing; a failure is logged.
platform::Task<void> LaunchInstalledCompanion(const char* groupId, const char* moreDetails) {
    // A missing companion is a normal case and leaves no log entry, unlike a failed start.
    if (!platform::CompanionLauncher::IsAvailable()) co_return;
    try {
        co_await LaunchCompanion(groupId);
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), moreDetails);
    }
}

// Unpacks the package archive into "UpgradePackage", with a second attempt when the first fails;
// a package that fails both is refused.
platform::Task<bool> UnpackPackage(const std::string& packageName) {
    // Capturing by reference works because each pool call is awaited here, while the caller's
    // string is still alive.
    auto unzip = [&packageName] { return LumUtility::GetUnZippedFile(packageName); };
    if (co_await platform::RunOnPool(unzip)) co_return true;
    if (co_await platform::RunOnPool(unzip)) co_return true;
    auto refuse = [&packageName] {
        // The version is read before DropPackage runs, because the message below needs it.
        const std::string version = platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_DOWNLOADED_APP_VERSION));
        AppUpgradeRefusal::RefuseDigest(
            platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_PACKAGE_DIGEST)), false);
        AppUpgradeRefusal::DropPackage();
        AppUpgradeRefusal::HandOver("version " + version + " was not installed: its package " + packageName +
                                    " could not be unpacked");
        // Called right after the hand-over, so the refusal is logged now and not only at the next
        // check.
        App::ReportUpgradeOutcome();
    };
    co_await platform::RunOnPool(refuse);
    // Tells HandOverPackage to stop, and InstallPackage then releases the folder.
    co_return false;
}

// Set while a companion this process started installs a package: the package folder is its own.
std::atomic<bool> companionInstalling{false};

// Unpacks the package and starts the companion that installs it; true once it is started.
platform::Task<bool> HandOverPackage() {
    const std::string packageName =
        platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_PACKAGE_ZIP_FILE_NAME));
    LogHelper::LogMessage("Has package Name " + packageName);
    const bool hasPackageName = !packageName.empty();
    if (hasPackageName) {
        const bool unpacked = co_await UnpackPackage(packageName);
        if (!unpacked) co_return false;
    }
    LogHelper::LogMessage("appVersion: " +
                          platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_DOWNLOADED_APP_VERSION)) +
                          ", hasPackageName: " + BooleanText(hasPackageName));
    // Without a package name there is nothing to unpack or install, so the toast and the start are
    // skipped. The log line above has already recorded why.
    if (!hasPackageName) co_return false;
    LumUtility::ShowToast(C::APP_NAME, "App upgrade started...");
    LogHelper::LogMessage("Before Call LaunchFullTrustProcessForCurrentAppAsync For App Upgrade");
    // The callback releases the folder only when the companion exits, long after this coroutine
    // may have returned. It captures nothing and uses only globals and static methods, so it does
    // not depend on this frame.
    co_await LaunchCompanion(C::GROUP_ACTION_AUTO_UPDATE, [] {
        companionInstalling = false;
        App::ReportUpgradeOutcome();
    });
    LogHelper::LogMessage("After Call LaunchFullTrustProcessForCurrentAppAsync For App Upgrade");
    co_return true;
}

platform::Task<void> InstallPackage() {
    // The exchange tests and sets in one step, so of two callers arriving together only one goes
    // on.
    if (companionInstalling.exchange(true)) {
        LogHelper::LogMessage("An app upgrade is being installed; this check leaves it to finish");
        co_return;
    }
    bool handedOver = false;
    try {
        handedOver = co_await HandOverPackage();
    } catch (...) {
        // No companion is running after a throw, so its callback will not clear the flag; it is
        // cleared here before the exception goes to CheckAppUpgrade for logging.
        companionInstalling = false;
        throw;
    }
    // After a successful start the flag is left alone: it belongs to the exit callback, which may
    // already have run.
    if (!handedOver) companionInstalling = false;
}

}  // namespace

void App::ReportUpgradeOutcome() {
    try {
        const std::string installed =
            platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_UPGRADE_INSTALLED));
        if (!installed.empty()) {
            // Removed before logging, so one installation is announced once although this method
            // runs from several places.
            SettingsHelper::RemoveLocalStorageKey(C::SETTING_APP_UPGRADE_INSTALLED);
            LogHelper::LogMessage("App upgraded to version " + installed);
        }
        // The refusal is taken out as it is read, and it is logged as an exception although
        // nothing is thrown.
        if (const auto refusal = AppUpgradeRefusal::TakeHandedOver())
            LogHelper::ExceptionLogging(std::runtime_error("App upgrade refused: " + *refusal),
                                        "App.CheckAppUpgrade.Updating");
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "App.ReportUpgradeOutcome");
    }
}

platform::Task<void> App::CheckAppUpgrade(bool ignoreUpgradeTime) {
    // Only one check runs at a time; a caller that finds one under way returns without waiting for
    // it.
    if (!TryStartUpgradeCheck()) co_return;
    bool ready = false;
    try {
        ReportUpgradeOutcome();
        // Any one of three conditions is enough: the caller ignores the time, an instant upgrade
        // is stored, or it is outside panel time. During panel time a plain check therefore logs
        // its state and stops.
        const bool proceed =
            ignoreUpgradeTime || StoredBoolean(C::SETTING_INSTANT_APP_UPGRADE) || !LumUtility::IsPanelTime();
        const bool available = StoredBoolean(C::SETTING_IS_NEW_VERSION_AVAILABLE);
        LogHelper::LogMessage(std::string("CheckAppUpgrade => Available: ") + BooleanText(available) +
                              ", ignoreUpgradeTime: " + BooleanText(ignoreUpgradeTime) +
                              ", Continue: " + BooleanText(proceed));
        // Stays false if anything above throws, so a failed check does not go on to install.
        ready = proceed && available && platform::CompanionLauncher::IsAvailable();
        if (ready) LogHelper::LogMessage("Ready for unzip package and upgrade");
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "App.CheckAppUpgrade");
    }
    if (ready) {
        try {
            co_await InstallPackage();
        } catch (...) {
            LogHelper::ExceptionLogging(std::current_exception(), "App.CheckAppUpgrade.Updating");
        }
    }
    // Reached on every path past the first line, since both try blocks swallow their exceptions.
    // An early return added above would have to reset this too, or later checks could be turned
    // away.
    SetIsCheckingForUpgrade(false);
}

platform::Task<void> App::SetTaskSchedule() {
    // The text is only the detail logged on failure; callers get no sign that the schedule was not
    // set.
    co_await LaunchInstalledCompanion(C::GROUP_ACTION_CREATE_TASK_SCHEDULE,
                                      "SetTaskSchedule => Task Scheduler can not be registred to due to some error.");
}

platform::Task<void> App::DeleteTaskSchedule() {
    co_await LaunchInstalledCompanion(C::GROUP_ACTION_DELETE_TASK_SCHEDULE, "App.DeleteTaskSchedule");
}

platform::Task<void> App::SetNextWakeTime() { co_return; }

}  // namespace lumora
