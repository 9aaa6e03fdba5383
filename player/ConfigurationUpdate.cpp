#include "player/ConfigurationUpdate.h"

#include "foundation/ConfigSettings.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/LogHelper.h"
#include "foundation/SettingsHelper.h"
#include "platform/Task.h"
#include "records/DailyConfigRecords.h"
#include "records/ReportUploads.h"
#include "server/DeviceConfiguration.h"
#include "server/FacebookAccessToken.h"

namespace lumora {
namespace {

using C = LumConstants;

std::optional<std::string> TouchUrl() {
    const OptionalSetting value = SettingsHelper::ReadSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_URL_KEY, false);
    if (!value) return std::nullopt;
    return platform::ToText(value);
}

}  // namespace

ConfigurationSnapshot ConfigurationSnapshot::Take() {
    ConfigurationSnapshot snapshot;
    snapshot.feedKeyStamp = platform::ToText(SettingsHelper::GetLocalStorageValue(C::FACEBOOK_KEY_UPDATE_TIME_STAMP));
    snapshot.touchUrl = TouchUrl();
    snapshot.rabbitMqOnly = LumUtility::IsRabbitMQOnly();
    snapshot.insidePanelWindow = LumUtility::IsPanelTime();
    snapshot.panelOnTime = LumUtility::GetPanelOnTime();
    snapshot.panelOffTime = LumUtility::GetPanelOffTime();
    snapshot.weekOffs = platform::ToText(SettingsHelper::ReadSetting(C::SETTING_WEEK_OFF_KEY, false));
    return snapshot;
}

platform::Task<bool> HandlePendingConfigData(bool configUpdate, bool isPanelOnTick, bool isPanelOffTick,
                                             std::optional<platform::LocalTime> tickDateTime) {
    co_await LumUtility::UpdatePendingConfigData(configUpdate, isPanelOnTick, isPanelOffTick, tickDateTime);
    auto upload = [] {
        try {
            APIHelper::UploadPanelStatus();
            APIHelper::UploadDataCollection();
            return true;
        } catch (const std::exception& ex) {
            LogHelper::ExceptionLogging(ex, "LumUtility.HandlePendingConfigData");
            return false;
        }
    };
    co_return co_await platform::RunOnPool(upload);
}

platform::Task<ConfigurationChange> UpdateDeviceConfiguration(bool isNewOnboarding) {
    ConfigurationChange change;
    change.before = ConfigurationSnapshot::Take();
    auto fetchAndStore = [] {
        const auto configurations = APIHelper::GetDeviceConfig();
        if (configurations) ConfigSettings::SaveConfig(*configurations);
        return configurations.has_value();
    };
    change.received = co_await platform::RunOnPool(fetchAndStore);
    change.after = ConfigurationSnapshot::Take();
    if (change.FeedKeyStampChanged()) APIHelper::GetFacebookAccessToken();
    LumUtility::WriteLumInfoToFile();
    if (change.PanelTimesChanged() || isNewOnboarding) {
        platform::Task<bool> pendingConfigData = HandlePendingConfigData(true, false, false, std::nullopt);
    }
    co_return change;
}

}  // namespace lumora
