#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/JsonRecord.h"

// The server's records about the device itself: registration, onboarding check, login with its
// token and device record, push-channel registration and the server clock. Member names are the
// JSON keys; values the server may leave out or send as null are optional, and values the player
// keeps without reading are untyped JSON.
namespace lumora {

struct Location {
    std::int32_t locationId = 0;
    std::optional<std::string> locationName;
};
LUM_JSON_RECORD(Location, locationId, locationName)

// One display panel attached to the device.
struct PanelModel {
    std::int32_t panelId = 0;
    std::optional<std::int32_t> customerId;
    std::optional<std::int32_t> status;
    std::optional<std::string> createdOn;
    std::optional<std::string> modifiedOn;
    std::optional<std::string> panelStatus;
    std::optional<std::string> panelIp;
    std::optional<std::int32_t> deviceId;
    std::optional<std::string> panelName;
    json::Json panelSerialNumber;
    std::optional<std::string> isAudioEnabled;
    std::optional<std::int64_t> timeOfPanelStatus;
    std::optional<std::string> panelControl;
    std::optional<std::string> panelActivityStatus;
    std::optional<std::string> hdmiActivityStatus;
};
LUM_JSON_RECORD(PanelModel, panelId, customerId, status, createdOn, modifiedOn, panelStatus, panelIp, deviceId,
                panelName, panelSerialNumber, isAudioEnabled, timeOfPanelStatus, panelControl, panelActivityStatus,
                hdmiActivityStatus)

// The device as the server knows it; stored whole as "DeviceModel.txt".
struct Device {
    std::optional<std::int32_t> deviceId;
    json::Json lastSyncTime;
    std::optional<std::int32_t> status;
    json::Json ipAddress;
    std::optional<std::int32_t> createdBy;
    std::optional<std::string> createdOn;
    json::Json modifiedOn;
    std::optional<std::int32_t> customerId;
    std::optional<std::int32_t> deviceGroupId;
    std::optional<std::string> isAudioEnabled;
    std::optional<std::string> deviceGroupName;
    std::optional<std::int32_t> aspectRatioId;
    std::optional<std::vector<PanelModel>> panels;
    std::optional<std::string> deviceName;
    std::optional<std::string> clientGeneratedDeviceIdentifier;
    json::Json deviceWifiMacAddress;
    json::Json deviceEthernetMacAddress;
    std::optional<std::string> deviceOs;
    std::optional<Location> location;
    std::optional<std::int32_t> locationId;
    json::Json localServerIP;
    std::optional<std::int64_t> lastAccess;
    std::optional<bool> isManuallyAdded;
};
LUM_JSON_RECORD(Device, deviceId, lastSyncTime, status, ipAddress, createdBy, createdOn, modifiedOn, customerId,
                deviceGroupId, isAudioEnabled, deviceGroupName, aspectRatioId, panels, deviceName,
                clientGeneratedDeviceIdentifier, deviceWifiMacAddress, deviceEthernetMacAddress, deviceOs, location,
                locationId, localServerIP, lastAccess, isManuallyAdded)

// A reply without a typed result.
struct LumResponse {
    json::Json result;
    std::optional<std::string> name;
    std::optional<std::int32_t> code;
    std::optional<std::string> message;
};
LUM_JSON_RECORD(LumResponse, result, name, code, message)

// The registration record of a new device, typed.
struct AddDeviceResult {
    std::int32_t unregisteredDeviceId = 0;
    std::optional<std::string> clientGeneratedDeviceIdentifier;
    json::Json deviceWifiMacAddress;
    json::Json deviceEthernetMacAddress;
    std::optional<std::string> deviceOs;
    std::optional<std::string> field;
    std::optional<std::string> message;
};
LUM_JSON_RECORD(AddDeviceResult, unregisteredDeviceId, clientGeneratedDeviceIdentifier, deviceWifiMacAddress,
                deviceEthernetMacAddress, deviceOs, field, message)

// The reply to the registration of a new device; its result is kept untyped.
struct LumAddDevice {
    json::Json result;
    json::Json pagination;
    std::optional<std::string> name;
    std::int32_t code = 0;
    std::optional<std::string> message;
};
LUM_JSON_RECORD(LumAddDevice, result, pagination, name, code, message)

struct OnBoardingResult {
    std::optional<bool> isDeviceOnboarded;
    std::optional<std::int32_t> deviceId;
};
LUM_JSON_RECORD(OnBoardingResult, isDeviceOnboarded, deviceId)

struct LumOnBoarding {
    std::optional<OnBoardingResult> result;
    json::Json pagination;
    json::Json name;
    std::optional<std::int32_t> code;
    json::Json message;
};
LUM_JSON_RECORD(LumOnBoarding, result, pagination, name, code, message)

// deviceAuthToken is a secret: never log or dump this record.
struct DeviceLoginResult {
    std::optional<Device> device;
    std::optional<std::string> deviceAuthToken;
};
LUM_JSON_RECORD(DeviceLoginResult, device, deviceAuthToken)

// code is 200 when the device may play, else an UnAuthorizedErrorCode value.
struct LumDeviceLogin {
    std::optional<DeviceLoginResult> result;
    json::Json pagination;
    json::Json name;
    std::optional<std::int32_t> code;
    std::optional<std::string> message;
};
LUM_JSON_RECORD(LumDeviceLogin, result, pagination, name, code, message)

struct LumPushRegistration {
    std::optional<std::string> result;
    json::Json pagination;
    std::optional<std::string> name;
    std::optional<std::int32_t> code;
    std::optional<std::string> message;
};
LUM_JSON_RECORD(LumPushRegistration, result, pagination, name, code, message)

// currentTime: the server's clock as a Unix time value in milliseconds.
struct LumTimeResult {
    std::optional<std::int64_t> currentTime;
};
LUM_JSON_RECORD(LumTimeResult, currentTime)

struct LumTime {
    std::optional<LumTimeResult> result;
    json::Json name;
    json::Json code;
    json::Json message;
};
LUM_JSON_RECORD(LumTime, result, name, code, message)

}  // namespace lumora
