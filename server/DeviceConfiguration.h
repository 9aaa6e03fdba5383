#pragma once

#include <optional>
#include <string>

#include "foundation/Config.h"
#include "foundation/DeviceRecords.h"

// The server operations of an onboarded device about itself: its configuration, its device model and
// the local server it uses. Each carries the bearer token (one re-login on 401) and blocks on its
// request (call it from the thread pool).
namespace lumora::APIHelper {

// GET "/deviceConfig?deviceIds={server device id}"; none when the request fails.
std::optional<LumDeviceConfigurations> GetDeviceConfig();

// GET "/device/me" and stores the device it answers (LumUtility::SaveDeviceModel). Throws
// std::runtime_error when no device came back, so a refresh that compares the model before and after
// does not compare against a stale one.
void GetDeviceMePanelDetails();

// PUT "/device/set-local-server" with the local server's address; none when the request fails.
std::optional<LumResponse> AddDeviceToLocalServer(const std::string& localIP);

}  // namespace lumora::APIHelper
