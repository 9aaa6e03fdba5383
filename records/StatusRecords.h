#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/JsonRecord.h"

// Device status rows. Member names are the upload's keys; `rowId` is the database row a record was
// read from and is not part of the JSON.
namespace lumora {

// One device status sample.
struct LumDataCollection {
    std::optional<std::int64_t> lastSyncTime;
    std::string ipAddress;
    bool deviceEncounteredError = false;
    bool isDeviceAudioEnabled = false;
    std::int64_t timeOfStatus = 0;
    bool isDeviceDown = false;
    std::string currentBuildVersion;
    std::optional<std::string> timeZone;
    std::optional<std::string> deviceAdditionalInfo;
    std::int64_t rowId = 0;
};
LUM_JSON_RECORD(LumDataCollection, lastSyncTime, ipAddress, deviceEncounteredError, isDeviceAudioEnabled, timeOfStatus,
                isDeviceDown, currentBuildVersion, timeZone, deviceAdditionalInfo)

// The configuration record of one day.
struct LumDataCollectionConfigOffDays {
    std::int64_t configDate = 0;  // Unix time of the day
    std::optional<std::string> timeZone;
    std::optional<std::string> panelOnTime;
    std::optional<std::string> panelOffTime;
};
LUM_JSON_RECORD(LumDataCollectionConfigOffDays, configDate, timeZone, panelOnTime, panelOffTime)

// One period in which the player ran; server-corrected "yyyy-MM-dd HH:mm:ss" texts, closeTime empty
// while the period is open.
struct DeviceOnOffTime {
    std::string startTime;
    std::string lastCheckTime;
    std::string closeTime;
};

}  // namespace lumora
