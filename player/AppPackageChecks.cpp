#include <chrono>
#include <optional>

#include "control/AppUpgradePackage.h"
#include "control/LumUtilityTPA.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/SettingsHelper.h"
#include "player/App.h"
#include "server/HttpHelper.h"

namespace lumora {
namespace {

using C = LumConstants;

// When the apps were last asked for their versions; none when missing or not "yyyy-MM-dd HH:mm:ss".
std::optional<platform::LocalTime> LastTPARequestDate() {
    return LumExtensions::TryToLumDateTime(
        platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_TPA_LAST_REQUEST_DATE)));
}

// Whether a version round is under way; UI thread.
bool tpaRoundRunning = false;

// RequestAllTPAs logs its own failures.
platform::Task<void> RunTPAVersionRound() {
    co_await LumUtility::RequestAllTPAs();
    tpaRoundRunning = false;
}

}  // namespace

platform::Task<void> App::DownloadPackageRetry() {
    if (!platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_PACKAGE_API_FAILED))) co_return;
    auto isConnected = [] { return HttpHelper::IsConnected(); };
    if (!co_await platform::RunOnPool(isConnected)) co_return;
    auto getLatestPackage = [] { APIHelper::GetLatestAppPackage(); };
    co_await platform::RunOnPool(getLatestPackage);
}

void App::CollectTPAVersions() {
    try {
        if (tpaRoundRunning) return;
        const std::optional<platform::LocalTime> lastRequest = LastTPARequestDate();
        const auto startOfToday = std::chrono::floor<std::chrono::days>(LumExtensions::ServerNow());
        if (lastRequest && *lastRequest >= startOfToday) return;
        // Written as the round starts, so that the triggers while it runs start none beside it.
        SettingsHelper::SaveLocalStorageValue(C::SETTING_TPA_LAST_REQUEST_DATE,
                                              LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow()));
        tpaRoundRunning = true;
        [[maybe_unused]] platform::Task<void> round = RunTPAVersionRound();
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "App.CollectTPAVersions");
    }
}

}  // namespace lumora
