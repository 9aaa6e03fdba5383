/*
 * Holds the typed form of the configuration reply. LumDeviceConfigurations wraps a list of
 * DeviceConfigResult, each of which may carry a Config, and ConfigSettings::SaveConfig copies
 * values from the first of them to the settings store. Each level is optional, so a reader has to
 * check the list, its first element and the configuration in turn.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/JsonRecord.h"

// The server's device configuration and the reply that carries it. Member names are the JSON keys;
// values the server may leave out or send as null are optional.
namespace lumora {

// Empty optionals are not given defaults here; SaveConfig chooses them when it stores the values.
// Renaming a member changes the JSON key it stands for.
struct Config {
    std::optional<std::string> logUploadStartTime;
    std::optional<std::string> planogramSyncStartTime;
    std::optional<std::int32_t> planogramSyncIntervalInMinutes;
    std::optional<std::int32_t> screenCaptureIntervalTime;
    std::optional<std::int32_t> errorUpdateIntervalTime;
    std::optional<std::int32_t> displayLogIntervalTime;
    std::optional<std::string> panelOnTime;
    std::optional<std::string> panelOffTime;
    // Saved under the schedule sync keys, not under keys named after business hours.
    std::optional<std::string> businessOnTime;
    std::optional<std::string> businessOffTime;
    std::optional<std::int32_t> logUpdateIntervalTime;
    std::optional<std::string> touchScreenWebViewUrl;
    // When left out it is stored as -1, unlike the other integers, which are stored as 0.
    std::optional<std::int32_t> touchScreenWebViewNoActionTimeoutInSeconds;
    std::optional<std::string> twitterSDKClientKey;
    std::optional<std::string> twitterSDKConsumerKey;
    std::optional<std::int32_t> frequencyOfPanelStatusUpdate;
    std::optional<std::int32_t> frequencyOfSnapshotsUpdate;
    std::optional<std::int32_t> frequencyOfDataCollectionUpdate;
    std::optional<std::int32_t> contentPlaybackSyncInterval;
    std::optional<bool> enableProofOfPlaySnapshots;
    std::optional<std::string> facebookKeyUpdateTimestamp;
    // Both the list and its single entries may be null. Saved as one comma-separated text in which
    // a null entry keeps its place as an empty one.
    std::optional<std::vector<std::optional<std::string>>> weekOffs;
    std::optional<bool> alwaysUseRabbitMqForOnPremise;
    std::optional<std::string> rabbitMqHost;
};
LUM_JSON_RECORD(Config, logUploadStartTime, planogramSyncStartTime, planogramSyncIntervalInMinutes,
                screenCaptureIntervalTime, errorUpdateIntervalTime, displayLogIntervalTime, panelOnTime, panelOffTime,
                businessOnTime, businessOffTime, logUpdateIntervalTime, touchScreenWebViewUrl,
                touchScreenWebViewNoActionTimeoutInSeconds, twitterSDKClientKey, twitterSDKConsumerKey,
                frequencyOfPanelStatusUpdate, frequencyOfSnapshotsUpdate, frequencyOfDataCollectionUpdate,
                contentPlaybackSyncInterval, enableProofOfPlaySnapshots, facebookKeyUpdateTimestamp, weekOffs,
                alwaysUseRabbitMqForOnPremise, rabbitMqHost)

// One element of the configuration reply; only the first element counts.
struct DeviceConfigResult {
    json::Json deviceId;
    // If this is empty in the first element, SaveConfig stores nothing; it does not go on to later
    // elements.
    std::optional<Config> config;
};
LUM_JSON_RECORD(DeviceConfigResult, deviceId, config)

struct LumDeviceConfigurations {
    // An absent list and an empty one are treated alike: the settings stay as they were.
    std::optional<std::vector<DeviceConfigResult>> result;
    json::Json pagination;
    json::Json name;
    std::optional<std::int32_t> code;
    std::optional<std::string> message;
};
LUM_JSON_RECORD(LumDeviceConfigurations, result, pagination, name, code, message)

}  // namespace lumora
