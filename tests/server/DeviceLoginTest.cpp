/*
 * Logs the device in through HttpHelper::GetDeviceAuthToken and checks the returned value, the
 * stored token, the raised events and the log. The result has three forms: a token, empty text
 * when no usable login came back, and no value for a refusal or a 500. The fixture stores
 * "old-token" beforehand, so a test can tell a kept token from a replaced one, and collects the
 * codes of AuthenticationStatusChanged. Fault tests register their fault before calling the login.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "server/DeviceLogin.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

using fakecms::Fault;
using fakecms::RecordedRequest;
using fakecms::Reply;
using namespace std::chrono_literals;

class DeviceLoginTest : public testing::ServerTest {
protected:
    DeviceLoginTest() {
        // The handler captures this fixture and writes to its members, so the destructor has to
        // remove the subscription before they are destroyed. The lock covers handlers that run on
        // another thread than the test.
        subscription = LumEventListner::AuthenticationStatusChanged().Add([this](const UnauthorizedEventArgs& args) {
            std::lock_guard lock(mutex);
            events.push_back(args.UnauthorizedCode);
        });
        StoreToken("old-token");
    }
    ~DeviceLoginTest() override { LumEventListner::AuthenticationStatusChanged().Remove(subscription); }

    // Returns a copy made under the lock, so callers can compare it without holding the mutex.
    std::vector<std::optional<std::int32_t>> Events() {
        std::lock_guard lock(mutex);
        return events;
    }

    EventSubscription subscription;
    std::mutex mutex;
    std::vector<std::optional<std::int32_t>> events;
};

TEST_F(DeviceLoginTest, AcceptedLoginSendsTheIdentityAndStoresTokenAndDevice) {
    const auto token = HttpHelper::GetDeviceAuthToken(false);

    ASSERT_TRUE(token);
    EXPECT_EQ(*token, "device-token-1");
    EXPECT_TRUE(HttpHelper::HasToken(token));
    EXPECT_EQ(FlatText("SeverDeviceAuthToken"), "device-token-1");
    const auto request = server.RequestsTo("/device/login").at(0);
    EXPECT_EQ(request.body, R"({"deviceId":101,"clientGeneratedDeviceIdentifier":"TESTDEVICE01","customerId":7})");
    EXPECT_EQ(request.Header("Content-Type"), "application/json; charset=utf-8");
    // A token is already stored at this point, yet the login must go out without it and without
    // the customer header; the identity travels in the body alone.
    EXPECT_FALSE(request.HasHeader("Authorization"));
    EXPECT_FALSE(request.HasHeader("customerID"));
    // rfind with start position 0 can match only at the beginning, so this is a prefix test that
    // leaves the changing time value open.
    EXPECT_EQ(request.target.rfind("/device/login?time=", 0), 0u);
    EXPECT_FALSE(request.QueryValue("time").empty());

    const auto device = LumUtility::GetDeviceModel();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->deviceName, "Lobby screen");
    EXPECT_EQ(platform::ToText(SettingsHelper::ReadSetting("5DeviceIdentifierSeverGeneratedWithDeviceName", false)),
              "Lobby screen(101)");
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(std::filesystem::exists(LumUtility::LocalFolder() / "LumLogData"));
    // The token is a credential and must not show up in any log line.
    for (const auto& line : LogLines()) EXPECT_EQ(line.find("device-token-1"), std::string::npos) << line;
}

TEST_F(DeviceLoginTest, DeviceWithoutServerIdAndCustomerLogsInWithZeros) {
    // Both ids are removed, and the body must then carry 0 for each instead of leaving the fields
    // out.
    SettingsHelper::RemoveLocalStorageKey("5DeviceIdentifierSeverGenerated");
    SettingsHelper::RemoveSetting("3CustomerId", false);

    ASSERT_TRUE(HttpHelper::HasToken(HttpHelper::GetDeviceAuthToken(false)));
    EXPECT_EQ(server.RequestsTo("/device/login").at(0).body,
              R"({"deviceId":0,"clientGeneratedDeviceIdentifier":"TESTDEVICE01","customerId":0})");
}

TEST_F(DeviceLoginTest, RefusalKeepsTheTokenAndIsRaisedUnlessAskedByTheActivityCheck) {
    auto device = server.Device();
    device.refusalCode = 2;
    server.SetDevice(device);

    EXPECT_EQ(HttpHelper::GetDeviceAuthToken(false), std::nullopt);
    // The event carries the server's refusal code, here 2.
    EXPECT_EQ(Events(), (std::vector<std::optional<std::int32_t>>{2}));

    // Passing true still sends a login and still gives no value, but raises nothing: the event
    // count stays at 1 while the login requests reach 2.
    EXPECT_EQ(HttpHelper::GetDeviceAuthToken(true), std::nullopt);
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(FlatText("SeverDeviceAuthToken"), "old-token");
    EXPECT_EQ(server.RequestsTo("/device/login").size(), 2u);
}

TEST_F(DeviceLoginTest, RefusedDeviceAcceptedAgainIsMarkedActiveAndAnnouncedOnlyToTheActivityCheck) {
    // Only a device marked inactive and a caller passing true together raise code 200. With either
    // one false the login succeeds silently, and AppNotActive ends up false in all three cases.
    struct Case {
        bool appNotActive;
        bool raiseEventForActive;
        std::vector<std::optional<std::int32_t>> events;
    };
    const Case cases[] = {{true, true, {200}}, {true, false, {}}, {false, true, {}}};
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.appNotActive << test.raiseEventForActive);
        SettingsHelper::SaveLocalStorageValue("AppNotActive", test.appNotActive);
        {
            // Events pile up across cases, so the list is emptied before each login to compare
            // only that case's events.
            std::lock_guard lock(mutex);
            events.clear();
        }

        EXPECT_TRUE(HttpHelper::HasToken(HttpHelper::GetDeviceAuthToken(test.raiseEventForActive)));
        EXPECT_FALSE(platform::ToBoolean(SettingsHelper::GetLocalStorageValue("AppNotActive")));
        EXPECT_EQ(Events(), test.events);
    }
}

TEST_F(DeviceLoginTest, AnswersWithoutUsableLoginLeaveTheTokenAndLogTheStatus) {
    Fault html;
    html.body = "<html><body>Bad gateway</body></html>";
    html.contentType = "text/html";
    Fault empty;
    empty.body = "";
    Fault malformed;
    malformed.malformedJson = true;
    Fault truncated;
    truncated.truncateAfter = 10;
    // A 401 whose body is no envelope holds no refusal code, so it counts as an unusable answer:
    // empty text and no event, unlike the refusal with code 2.
    Fault garbageRefusal;
    garbageRefusal.status = 401;
    garbageRefusal.body = "denied";
    struct Case {
        const char* name;
        Fault fault;
        std::optional<std::string> result;
        const char* logged;
    };
    // The result column separates empty text, for answers that cannot be used, from no value, for
    // the 500. The logged status is blank for the truncated body because the transfer itself
    // failed, while the unreadable but complete bodies still log Ok.
    const Case cases[] = {
        {"html", html, "", "HttpHelper.GetDeviceAuthToken (Response Status: Ok)"},
        {"empty body", empty, "", "HttpHelper.GetDeviceAuthToken (Response Status: Ok)"},
        {"malformed", malformed, "", "HttpHelper.GetDeviceAuthToken (Response Status: Ok)"},
        {"error envelope", Fault::Status(404), "", "HttpHelper.GetDeviceAuthToken (Response Status: NotFound)"},
        {"truncated", truncated, "", "HttpHelper.GetDeviceAuthToken (Response Status: )"},
        {"refusal without envelope", garbageRefusal, "",
         "HttpHelper.GetDeviceAuthToken (Response Status: Unauthorized)"},
        {"server error", Fault::Status(500), std::nullopt, "Internal server error"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Removes the previous case's fault so that only the current one can answer.
        server.ClearFaults();
        server.Fail("POST", "/device/login", test.fault);

        EXPECT_EQ(HttpHelper::GetDeviceAuthToken(false), test.result);
        EXPECT_EQ(FlatText("SeverDeviceAuthToken"), "old-token");
        EXPECT_TRUE(Logged(test.logged));
    }
    EXPECT_TRUE(Events().empty());
    // The last recorded error belongs to the final case, the 500, so the order of the table
    // matters here.
    const auto errors = DeviceErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().errorCode, 2);
    EXPECT_EQ(errors.back().url.rfind(server.BaseUrl() + "/device/login?time=", 0), 0u);
}

TEST_F(DeviceLoginTest, LoginTimeOutGivesEmptyText) {
    HttpHelper::TransportLimits shorter = ShortLimits();
    // The answer is held back for 2 s, ten times this limit, so the request times out while the
    // test stays short.
    shorter.requestTimeout = 200ms;
    HttpHelper::ScopedTransportLimits scoped(shorter);
    server.Fail("POST", "/device/login", Fault::Delay(2s));

    EXPECT_EQ(HttpHelper::GetDeviceAuthToken(false), "");
    EXPECT_TRUE(Logged("API timeout occured calling HttpHelper.GetDeviceAuthToken (Response Status: )"));
}

TEST_F(DeviceLoginTest, EmptyTokenIsStoredButCountsAsNoToken) {
    server.Handle("POST", "/device/login", [](const RecordedRequest&) {
        return Reply::Json(Reply::Envelope({{"device", {{"deviceName", "Hall"}}}, {"deviceAuthToken", ""}}));
    });

    const auto token = HttpHelper::GetDeviceAuthToken(false);
    // The value looks the same as after a failed login, but here the server did answer: the empty
    // token replaces "old-token" and the device name is stored. HasToken is what tells callers
    // that they cannot use it.
    EXPECT_EQ(token, "");
    EXPECT_FALSE(HttpHelper::HasToken(token));
    EXPECT_EQ(FlatText("SeverDeviceAuthToken"), "");
    EXPECT_EQ(LumUtility::GetDeviceModel()->deviceName, "Hall");
}

TEST_F(DeviceLoginTest, WithoutNetworkNothingIsSent) {
    SetNetwork(false);
    // Without a network the result is empty text, as for an unusable answer, and not the missing
    // value of a refusal.
    EXPECT_EQ(HttpHelper::GetDeviceAuthToken(false), "");
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace lumora
