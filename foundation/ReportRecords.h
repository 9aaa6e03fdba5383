#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/JsonRecord.h"

// The small records the player produces itself: device errors and panel-status samples (kept in the
// local database until uploaded), the business-time file read by the companion process, and one
// advertisement slot. Member names are the JSON keys, written in declaration order, nulls included.
// A `rowId` member is the local database row a record was read from (0 when it was not read from
// the database); it is never part of the JSON.
namespace lumora {

// One device error: a row of the local device-error table and an element of its upload.
struct DeviceError {
    std::optional<std::int32_t> errorCode;  // a DeviceErrorCodeType value
    std::string errorDescription;
    std::int64_t timestamp = 0;  // Unix time in milliseconds, server-corrected
    std::string url;
    std::optional<std::int32_t> contentId;
    std::optional<std::int32_t> panelId;
    std::int64_t rowId = 0;
};
LUM_JSON_RECORD(DeviceError, errorCode, errorDescription, timestamp, url, contentId, panelId)

// Upload body of device errors.
struct LumDeviceError {
    std::vector<DeviceError> deviceErrors;
};
LUM_JSON_RECORD(LumDeviceError, deviceErrors)

// One panel-status sample kept locally.
struct PanelIdStatus {
    std::int32_t panelId = 0;
    std::string panelStatus;                         // e.g. "ON_HDMI_CONNECTED"
    std::optional<std::string> panelAdditionalInfo;  // "WEEK_OFF", "AFTER_ONBOARDING" or null
    bool isAudioEnabled = false;
    std::optional<std::int64_t> timestamp;
    std::optional<std::string> timeZone;  // "+05:30", "-05:30"
};
LUM_JSON_RECORD(PanelIdStatus, panelId, panelStatus, panelAdditionalInfo, isAudioEnabled, timestamp, timeZone)

// One sample inside a panel-status upload.
struct PanelStatus {
    std::string panelStatus;
    std::optional<std::string> panelAdditionalInfo;
    bool isAudioEnabled = false;
    std::optional<std::int64_t> timestamp;
    std::optional<std::string> timeZone;
    std::int64_t rowId = 0;
};
LUM_JSON_RECORD(PanelStatus, panelStatus, panelAdditionalInfo, isAudioEnabled, timestamp, timeZone)

// The samples of one panel.
struct PanelDetails {
    std::optional<std::int32_t> panelId;
    std::vector<PanelStatus> panelStatuses;
};
LUM_JSON_RECORD(PanelDetails, panelId, panelStatuses)

// Panel-status upload body.
struct LumPanelStatus {
    std::vector<PanelDetails> panels;
};
LUM_JSON_RECORD(LumPanelStatus, panels)

// The business-time file "BusinessTime.txt" of the folder "BusinessTime", read by the companion.
struct ScheduleInfo {
    std::string startTime;  // "HH:mm:ss"
    std::string closeTime;  // "HH:mm:ss"
    std::string WeeklyOffs;
    std::int32_t ScreenCaptureIntervalMinutes = 0;
    double TimeOffsetInMilliseconds = 0;
    std::int32_t DeviceId = 0;
    std::int32_t CustomerId = 0;
};
LUM_JSON_RECORD(ScheduleInfo, startTime, closeTime, WeeklyOffs, ScreenCaptureIntervalMinutes, TimeOffsetInMilliseconds,
                DeviceId, CustomerId)

// The start and close of one advertisement slot.
struct ZevazScheduleTime {
    std::string ZevazStartDateTime;
    std::string ZevazCloseDateTime;
};
LUM_JSON_RECORD(ZevazScheduleTime, ZevazStartDateTime, ZevazCloseDateTime)

}  // namespace lumora
