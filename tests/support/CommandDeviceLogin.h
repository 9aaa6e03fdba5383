/*
 * Gives the fake server and the player's stored settings the same device token and identity, as if
 * a login had already taken place.
 */
#pragma once

#include <cstdint>
#include <string>

#include "fakecms/FakeCmsServer.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"

namespace lumora::testing {

// Device 101 logged in to `server` with "device-token", which acknowledges its commands.
inline void LogInCommandDevice(fakecms::FakeCmsServer& server) {
    using C = LumConstants;
    // This string must equal the SERVER_DEVICE_AUTH_TOKEN stored below, or the player would
    // present a token other than the server's current one.
    server.SetCurrentToken("device-token");
    server.SetReply("PUT", "/push/acknowledge", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)),
                    fakecms::Access::Device);
    SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
    SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("device-token"));
    SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{101});
}

}  // namespace lumora::testing
