/*
 * Copies a device configuration into the settings store, key by key. The overload for the whole
 * reply unwraps the first element and passes it to the overload that writes. Small helpers decide
 * what a left-out value becomes: a removed key, a number or an empty text. Because left-out values
 * are written too, a new configuration replaces the old one instead of being merged with it.
 */
#include "foundation/ConfigSettings.h"

#include <string>

#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"

namespace lumora::ConfigSettings {

namespace {

// Keeps a time-out the server left out distinct from one it sent as 0.
constexpr std::int32_t kMissingTouchTimeout = -1;

// A text the server left out becomes no value.
void StoreText(const char* key, const std::optional<std::string>& value) {
    // The false passed here and below selects the non-editable composite. Removing the key keeps
    // an old value from outliving a configuration that no longer has it.
    if (value) {
        SettingsHelper::AddSetting(key, *value, false);
    } else {
        SettingsHelper::RemoveSetting(key, false);
    }
}

void StoreInteger(const char* key, const std::optional<std::int32_t>& value, std::int32_t missing = 0) {
    SettingsHelper::AddSetting(key, value.value_or(missing), false);
}

// Unlike StoreText, this keeps the key and stores an empty text, so a reader cannot tell a
// left-out value from an empty one.
void StoreFlatText(const char* key, const std::optional<std::string>& value) {
    SettingsHelper::SaveLocalStorageValue(key, value.value_or(std::string{}));
}

// Entries "6", null and "7" give "6,,7"; an absent or empty list gives an empty text.
std::string JoinWeekOffs(const std::optional<std::vector<std::optional<std::string>>>& weekOffs) {
    std::string joined;
    if (!weekOffs) return joined;
    for (std::size_t index = 0; index < weekOffs->size(); ++index) {
        if (index > 0) joined += ',';
        joined += (*weekOffs)[index].value_or(std::string{});
    }
    return joined;
}

}  // namespace

void SaveConfig(const LumDeviceConfigurations& configurations) {
    // This check has to come first, since front() on an empty list is undefined.
    if (!configurations.result || configurations.result->empty()) return;
    const auto& config = configurations.result->front().config;
    if (!config) return;
    SaveConfig(*config);
}

void SaveConfig(const Config& config) {
    using C = LumConstants;
    StoreText(C::SETTING_SCHEDULE_SYNC_ON_TIME_KEY, config.businessOnTime);
    StoreText(C::SETTING_SCHEDULE_SYNC_OFF_TIME_KEY, config.businessOffTime);
    StoreText(C::SETTING_LOG_UPLOAD_START_TIME_KEY, config.logUploadStartTime);
    StoreInteger(C::SETTING_LOG_UPDATE_INTERVAL_TIME_KEY, config.logUpdateIntervalTime);
    StoreText(C::SETTING_PANEL_ON_TIME_KEY, config.panelOnTime);
    StoreText(C::SETTING_PANEL_OFF_TIME_KEY, config.panelOffTime);
    StoreInteger(C::SETTING_DISPLAY_LOG_INTERVAL_TIME_KEY, config.displayLogIntervalTime);
    StoreText(C::SETTING_PLANOGRAM_SYNC_START_TIME_KEY, config.planogramSyncStartTime);
    StoreInteger(C::SETTING_SCREEN_CAPTURE_INTERVAL_TIME_KEY, config.screenCaptureIntervalTime);
    StoreInteger(C::SETTING_ERROR_UPDATE_INTERVAL_TIME_KEY, config.errorUpdateIntervalTime);
    // Does not go through StoreText: a left-out address is stored as empty text, and the key
    // stays.
    SettingsHelper::AddSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_URL_KEY,
                               config.touchScreenWebViewUrl.value_or(std::string{}), false);
    StoreInteger(C::SETTING_TOUCHSCREEN_WEBVIEW_NOACTION_TIMEOUT_INSECONDS_KEY,
                 config.touchScreenWebViewNoActionTimeoutInSeconds, kMissingTouchTimeout);
    SettingsHelper::AddSetting(C::SETTING_PROOF_OF_PLAY_SCREENSHOT_KEY,
                               config.enableProofOfPlaySnapshots.value_or(false), false);
    StoreInteger(C::SETTING_FREQUENCY_OF_PANEL_STATUS_UPDATE_KEY, config.frequencyOfPanelStatusUpdate);
    StoreInteger(C::SETTING_FREQUENCY_OF_SNAPSHOTS_UPDATE_KEY, config.frequencyOfSnapshotsUpdate);
    StoreInteger(C::SETTING_FREQUENCY_OF_DATA_COLLECTION_UPDATE_KEY, config.frequencyOfDataCollectionUpdate);
    StoreInteger(C::SETTING_FREQUENCY_OF_CONTENT_PLAYBACK_UPDATE_KEY, config.contentPlaybackSyncInterval);
    SettingsHelper::AddSetting(C::SETTING_WEEK_OFF_KEY, JoinWeekOffs(config.weekOffs), false);

    StoreFlatText(C::SETTING_TWITTER_SDK_CLIENT_KEY, config.twitterSDKClientKey);
    StoreFlatText(C::SETTING_TWITTER_SDK_CONSUMER_KEY, config.twitterSDKConsumerKey);
    StoreFlatText(C::FACEBOOK_KEY_UPDATE_TIME_STAMP, config.facebookKeyUpdateTimestamp);
    const bool alwaysUseRabbitMq = config.alwaysUseRabbitMqForOnPremise.value_or(false);
    // Stored as the text True or False, whereas the proof-of-play switch above is stored as a
    // bool.
    SettingsHelper::SaveLocalStorageValue(C::SETTING_RABBIT_MQ_ALWAYS, std::string(alwaysUseRabbitMq ? "True" : "False"));
    StoreFlatText(C::SETTING_RABBIT_MQ_HOST_KEY, config.rabbitMqHost);
}

}  // namespace lumora::ConfigSettings
