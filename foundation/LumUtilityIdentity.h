#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DeviceRecords.h"

// Who the device is, whether it is onboarded and active, and where its server is: the values of the
// local-settings store and the stored device record "DeviceModel/DeviceModel.txt". Plain blocking
// functions; the accessors never fail on a missing key (0, false or empty text).
namespace lumora::LumUtility {

// "APIBaseURL" as text.
std::string GetBaseURL();
// Stores the "baseURL" of the packaged "Info.txt" in "APIBaseURL" (removes it when the document is
// blank or has none). Failures reach the caller.
void SetBaseURL();

std::string GetAuthToken();
std::int32_t GetCustomerID();
// The server's device id, stored as an integer or its decimal text; 0 when absent.
std::int32_t GetServerDeviceId();

// The client-generated identifier: created once from the system's publisher-scoped identifier
// (upper-case hexadecimal), stored as "4DeviceIdentifier" and returned unchanged from then on.
// Throws std::runtime_error when the system gives no identifier.
std::string GetDeviceIdentifier();

// Whether the device still has no server device id; first moves an id kept by older stores in the
// non-editable settings to the flat setting.
bool HasPendingDeviceId();
// True while the server device id is pending or no auth-token key exists at all.
bool IsOnboardingNeeded();
void ClearOnboardLoadStatus();
// Active unless "AppNotActive" is true.
bool IsDeviceActive();
// True while the non-editable settings hold at most 3 entries (the configuration is not yet stored).
bool IsNewOnBoarding();
bool IsRabbitMQOnly();

// The stored device record; std::nullopt when missing or blank. Failures reach the caller.
std::optional<Device> GetDeviceModel();
// Stores the device's display form "name(serverDeviceId)" and the record (a failed write is logged).
void SaveDeviceModel(const Device& device);
// The stored record's panels; std::nullopt when there is no record (or it has no panel list).
std::optional<std::vector<PanelModel>> GetPanels();
// Whether the device group changed across refreshDeviceModel, which rewrites the stored record from the
// server; the record is read again after the settle time. Failures reach the caller.
bool UpdateDeviceModelWithGroupChangeCheck(const std::function<void()>& refreshDeviceModel,
                                           std::chrono::milliseconds settle = std::chrono::milliseconds{1000});

// Removes every flat setting, the two composites included, except "APIBaseURL", "HoldOnboarding",
// "LumAppWidth" and "LumAppHeight".
void ClearSettings();

// The installed version as "major.minor.build.revision".
std::string GetAppCurrentVersion();
// Whether newVersion (std::nullopt: "1.0.0.0") is above the downloaded package version, or the
// installed one when none was downloaded. Logs and answers false for a text that is no version.
bool IsVersionGreater(const std::optional<std::string>& newVersion);

}  // namespace lumora::LumUtility
