#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/JsonRecord.h"

// JSON bodies of the requests that send only a few values: one record per shape, keys in the order
// the server expects.
namespace lumora {

// POST "/unregistered-device".
struct DeviceRegistrationBody {
    std::string clientGeneratedDeviceIdentifier;
    std::string deviceOs;
    std::string deviceWifiMacAddress;
    std::string deviceEthernetMacAddress;
};
LUM_JSON_RECORD(DeviceRegistrationBody, clientGeneratedDeviceIdentifier, deviceOs, deviceWifiMacAddress,
                deviceEthernetMacAddress)

// Push-channel registration, "/push/v2/device"; the key is spelled as the server expects.
struct PushRegistrationBody {
    std::string pushRegsitrationId;
};
LUM_JSON_RECORD(PushRegistrationBody, pushRegsitrationId)

// PUT "/push/acknowledge".
struct CommandAcknowledgementBody {
    std::int32_t messageId = 0;
    std::optional<std::int32_t> deviceId;
    std::optional<std::int32_t> pushId;
    std::string acknowledgement;  // "RECEIVED", "DONE" or "NOT_DONE"
};
LUM_JSON_RECORD(CommandAcknowledgementBody, messageId, deviceId, pushId, acknowledgement)

// PUT "/device/set-local-server".
struct LocalServerBody {
    std::string localServerIP;
};
LUM_JSON_RECORD(LocalServerBody, localServerIP)

// POST "/device-snapshots/now/error".
struct SnapshotRefusalBody {
    std::string uniqueRequestId;
    std::string errorCode;  // "AD_PLAYING", "TPA_PLAYING" or "HDMI_NOT_CONNECTED"
    std::string reason;
};
LUM_JSON_RECORD(SnapshotRefusalBody, uniqueRequestId, errorCode, reason)

// Sent with the zipped device log.
struct DeviceLogBody {
    std::int32_t deviceId = 0;
    std::string logFileName;
    std::int64_t logFileStartTime = 0;
    std::int64_t logFileEndTime = 0;
};
LUM_JSON_RECORD(DeviceLogBody, deviceId, logFileName, logFileStartTime, logFileEndTime)

// One screenshot file of a snapshot upload.
struct Snapshot {
    std::string snapshotFileName;
    std::int64_t snapshotTime = 0;            // Unix time of the file's creation
    std::optional<std::string> snapshotType;  // "START", "END" or null
};
LUM_JSON_RECORD(Snapshot, snapshotFileName, snapshotTime, snapshotType)

// Sent with the zipped screenshots.
struct LumDeviceSnapshots {
    std::int32_t deviceId = 0;
    std::vector<Snapshot> snapshots;
};
LUM_JSON_RECORD(LumDeviceSnapshots, deviceId, snapshots)

// "/facebook/access-token": the empty object.
struct EmptyBody {};
inline void to_json(json::Json& json, const EmptyBody&) { json = json::Json::object(); }

// POST "/customer/id-from-mask".
struct CustomerIdMaskBody {
    std::string uniqueCustomerIdMask;
};
LUM_JSON_RECORD(CustomerIdMaskBody, uniqueCustomerIdMask)

// POST "/device/login?time={0}".
struct DeviceLoginBody {
    std::int32_t deviceId = 0;
    std::string clientGeneratedDeviceIdentifier;
    std::int32_t customerId = 0;
};
LUM_JSON_RECORD(DeviceLoginBody, deviceId, clientGeneratedDeviceIdentifier, customerId)

}  // namespace lumora
