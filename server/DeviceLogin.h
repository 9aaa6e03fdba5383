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

// The token for resending a request the server refused with refusedToken: the stored one when a
// login since then has replaced refusedToken, else that of a new login (GetDeviceAuthToken(false)).
// Logins run one at a time, so requests refused together share one login instead of each making the
// server forget the token the one before obtained.
std::optional<std::string> RenewDeviceAuthToken(const std::string& refusedToken);

// True when a login result holds a usable token.
bool HasToken(const std::optional<std::string>& token);

}  // namespace lumora::HttpHelper
