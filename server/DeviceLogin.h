#pragma once

#include <optional>
#include <string>

// The device login of the server API.
namespace lumora::HttpHelper {

// POST "/device/login" with the device's identity. On an accepted login the device record is saved,
// the token stored as "SeverDeviceAuthToken" and returned; a device marked "AppNotActive" is marked
// active again and, with raiseEventForActive, AuthenticationStatusChanged carries 200.
// Nothing (std::nullopt) when refused (401: the refusal code is raised on the event hub unless
// raiseEventForActive) or answered 500; empty text without network or on any failure. Settings stay
// as they were unless a token was received. The answer is never dumped or logged.
std::optional<std::string> GetDeviceAuthToken(bool raiseEventForActive);

// True when a login result holds a usable token.
bool HasToken(const std::optional<std::string>& token);

}  // namespace lumora::HttpHelper
