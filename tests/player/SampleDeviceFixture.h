/*
 * Provides a fixture for tests that need an onboarded device talking to a fake server, and helpers
 * to wait for results and read acknowledgements. The fixture starts the server and its sample
 * customer as members, then stores the address, token and device id that requests need. Server
 * work takes real time while the player's timers run on virtual time, so PumpUntil moves both
 * forward until a condition holds.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fakecms/SampleCustomer.h"
#include "foundation/LumConstants.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "player/PlaybackFixture.h"
#include "server/TransportLimits.h"

namespace lumora::testing {

// Runs the UI thread in small virtual steps while real time passes, until the condition holds.
inline bool PumpUntil(platform::ManualDispatcher& dispatcher, const std::function<bool()>& condition,
                      std::chrono::seconds limit = std::chrono::seconds{60}) {
    // The limit is real time, not virtual. Each step adds 100 ms of virtual time and sleeps at
    // least 5 ms, so the default 60 seconds allow at most 12,000 steps, or 20 virtual minutes.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        dispatcher.RunUntilIdle();
        // Checked after the queued work has run and before time moves on, so a condition that
        // already holds costs no virtual time.
        if (condition()) return true;
        dispatcher.AdvanceBy(std::chrono::milliseconds{100});
        std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
    // One more look, for what the last step brought about just before the deadline.
    return condition();
}

// The acknowledgements the server received for the message, as "pushId:ACK" in their order.
inline std::vector<std::string> Acknowledgements(const fakecms::FakeCmsServer& server, std::int32_t messageId) {
    std::vector<std::string> acknowledgements;
    for (const auto& request : server.RequestsTo("/push/acknowledge")) {
        const json::Json body = json::Json::parse(request.body);
        // Acknowledgements of other messages are skipped; the rest keep the order in which they
        // arrived.
        if (body["messageId"] == messageId)
            acknowledgements.push_back(std::to_string(body["pushId"].get<int>()) + ":" +
                                       body["acknowledgement"].get<std::string>());
    }
    return acknowledgements;
}

// An onboarded device (server id 101) whose cloud server is the fake server with the sample
// customer, at 11:00 virtual time, with short transport limits.
class SampleDeviceFixture : public PlaybackFixture {
protected:
    SampleDeviceFixture()
        : PlaybackFixture({{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}}) {
        using C = LumConstants;
        // The token the server expects and the one stored below must be the same.
        server.SetCurrentToken("device-token");
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
        SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("device-token"));
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{101});
        SettingsHelper::AddSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, std::string("TESTDEVICE01"), false);
    }

    static HttpHelper::TransportLimits ShortLimits() {
        using namespace std::chrono_literals;
        HttpHelper::TransportLimits limits;
        limits.requestTimeout = 1500ms;
        limits.probeTimeout = 300ms;
        limits.downloadStallLimit = 300ms;
        return limits;
    }

    static std::string Stored(const char* key) { return platform::ToText(SettingsHelper::GetLocalStorageValue(key)); }

    // Declared before the endpoints, which are set up on it.
    fakecms::FakeCmsServer server;
    fakecms::DeviceEndpoints device =
        fakecms::ServeSampleCustomer(server, std::chrono::year_month_day{std::chrono::year{2024} / 3 / 15});
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
    HttpHelper::ScopedTransportLimits limits{ShortLimits()};
};

}  // namespace lumora::testing
