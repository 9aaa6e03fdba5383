/*
 * Holds the background work that talks to the server: content sync, configuration refresh and the
 * reactivation check. Blocking calls are wrapped in lambdas and awaited on the pool one after
 * another, so each step sees the results of the one before. The time of the last reactivation
 * check is kept in local storage, which spaces the logins across restarts too.
 */
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "download/DownloadingHelper.h"
#include "foundation/ConfigSettings.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/SettingsHelper.h"
#include "player/App.h"
#include "records/DailyConfigRecords.h"
#include "server/DeviceConfiguration.h"
#include "server/DeviceLogin.h"
#include "server/HttpHelper.h"
#include "server/LocalServerFiles.h"
#include "server/SchedulePass.h"

namespace lumora {
namespace {

using C = LumConstants;

constexpr auto ACTIVE_CHECK_INTERVAL = std::chrono::minutes{110};

// The time of the last reactivation check; none when it is missing or not "yyyy-MM-dd HH:mm:ss".
std::optional<platform::LocalTime> LastActiveCheckDate() {
    return LumExtensions::TryToLumDateTime(
        platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_LAST_ACTIVE_CHECK_DATE)));
}

}  // namespace

platform::Task<void> App::PerformSync(bool isFullSync) {
    auto processLayoutSchedule = [] { return APIHelper::ProcessLayoutSchedule(); };
    // A false result ends the sync before any content is requested.
    if (!co_await platform::RunOnPool(processLayoutSchedule)) co_return;
    auto requestFromLocalServer = [] {
        // With a connected local server the contents are requested from it and true is returned,
        // which skips the direct download below. False means the device must download for itself.
        if (!HttpHelper::IsLocalServerConnected()) return false;
        APIHelper::RequestContentsFromLocalServer();
        return true;
    };
    if (co_await platform::RunOnPool(requestFromLocalServer)) co_return;
    co_await DownloadingHelper::DownloadContents(isFullSync);
}

platform::Task<void> App::UpdateConfigInBackground() {
    auto refreshConfig = [] {
        // When no configuration comes back the saved one is kept, and the steps below still run
        // with it.
        if (const auto configurations = APIHelper::GetDeviceConfig()) ConfigSettings::SaveConfig(*configurations);
    };
    co_await platform::RunOnPool(refreshConfig);
    co_await LumUtility::UpdatePendingConfigData(true, false, false, std::nullopt);
    auto writeSchedule = [] { LumUtility::WriteBusinessScheduleTime(); };
    // Written last, after the pending configuration data have been updated.
    co_await platform::RunOnPool(writeSchedule);
}

platform::Task<void> App::CheckForActive() {
    auto isConnected = [] { return HttpHelper::IsConnected(); };
    if (!co_await platform::RunOnPool(isConnected)) co_return;
    const std::optional<platform::LocalTime> lastCheck = LastActiveCheckDate();
    // A check stored at 10:00:00 blocks further logins until 11:50:00, when one is allowed again.
    // A missing or unreadable time does not block, so the login goes ahead.
    if (lastCheck && LumExtensions::ServerNow() < *lastCheck + ACTIVE_CHECK_INTERVAL) co_return;
    auto login = [] { HttpHelper::GetDeviceAuthToken(true); };
    co_await platform::RunOnPool(login);
    // Stamped after the login, so an exception from it leaves the old time and the next trigger
    // tries again without waiting.
    SettingsHelper::SaveLocalStorageValue(C::SETTING_LAST_ACTIVE_CHECK_DATE,
                                          LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow()));
}

}  // namespace lumora
