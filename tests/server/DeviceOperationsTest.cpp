/*
 * Checks the smaller device calls of APIHelper against fake device endpoints: server time offset,
 * registration, onboarding state, customer code lookup, configuration, device model and local
 * server link. The tests make a call, then read the recorded request to see which headers, query
 * values and body were sent, and read settings or files where the call stores its result. A manual
 * clock fixes the device time so offsets come out exact. Endpoints differ in whether they carry
 * the token, the customer header or a time value, and those differences are part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "fakecms/DeviceEndpoints.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "platform/Clock.h"
#include "server/AdaptersHelper.h"
#include "server/DeviceConfiguration.h"
#include "server/DeviceRegistration.h"
#include "server/ServerTestFixture.h"
#include "server/ServerTimeOffset.h"

namespace lumora {
namespace {

using fakecms::Fault;
using fakecms::Reply;
using namespace std::chrono_literals;

class DeviceOperationsTest : public testing::ServerTest {
protected:
    DeviceOperationsTest() {
        server.SetCurrentToken("token-a");
        StoreToken("token-a");
        clock.SetLocalNow(platform::LocalTime{std::chrono::local_days{std::chrono::year{2026} / 3 / 2} + 10h});
    }

    double StoredOffset() {
        return platform::ToDouble(SettingsHelper::GetLocalStorageValue("ServerTimeDifferenceOffset"));
    }

    static std::int64_t UnixMilliseconds(platform::UtcTime moment) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    }

    platform::ManualClock clock;
    // Declared after the clock it refers to, so it is destroyed first and the current clock does
    // not outlive its object.
    platform::ScopedCurrentClock scopedClock{clock};
    fakecms::DeviceEndpoints device{server};
};

TEST_F(DeviceOperationsTest, TimeOffsetIsServerMinusDeviceTimeAndZeroWithoutAUsableTime) {
    // The server is 5 minutes ahead of the device: 5 * 60 * 1000 gives the expected 300000. A
    // server that is behind gives a negative offset.
    device.SetServerTime(UnixMilliseconds(clock.UtcNow() + 5min));
    APIHelper::GetServerTimeOffset();
    EXPECT_DOUBLE_EQ(StoredOffset(), 300000);
    EXPECT_TRUE(Logged("Server time offset in milliseconds: 300000"));
    const auto request = server.RequestsTo("/time").at(0);
    EXPECT_FALSE(request.QueryValue("time").empty());
    EXPECT_FALSE(request.HasHeader("Authorization"));

    const std::vector<std::pair<const char*, std::function<void()>>> unusable{
        {"no currentTime",
         [&] { server.SetReply("GET", "/time", Reply::Json(Reply::Envelope(json::Json::object()))); }},
        {"currentTime 0",
         [&] {
             server.SetReply("GET", "/time", Reply::Json(Reply::Envelope({{"currentTime", 0}})));
         }},
        {"no answer", [&] { server.Fail("GET", "/time", Fault::Status(500)); }},
    };
    for (const auto& [name, arrange] : unusable) {
        // A recognisable old value is stored first, so the zero below proves that the call
        // overwrote it and did not merely leave the setting unset.
        SettingsHelper::SaveLocalStorageValue("ServerTimeDifferenceOffset", 1234.0);
        arrange();
        APIHelper::GetServerTimeOffset();
        EXPECT_DOUBLE_EQ(StoredOffset(), 0) << name;
    }
}

TEST_F(DeviceOperationsTest, ARenewedOffsetReplacesTheStoredOneOnlyWithAUsableTime) {
    device.SetServerTime(UnixMilliseconds(clock.UtcNow() - 1h));
    // The true offset is minus one hour, -3600000 ms, and the stored one is 250 ms away from it.
    // Even this small difference must be replaced by the exact value.
    SettingsHelper::SaveLocalStorageValue("ServerTimeDifferenceOffset", -3600000.0 + 250);
    EXPECT_TRUE(APIHelper::RenewServerTimeOffset());
    EXPECT_DOUBLE_EQ(StoredOffset(), -3600000);

    // The third element is the expected return value. It is true for an envelope without
    // currentTime, so true means that the server answered, not that the stored offset was changed.
    const std::vector<std::tuple<const char*, std::function<void()>, bool>> unusable{
        {"no currentTime",
         [&] { server.SetReply("GET", "/time", Reply::Json(Reply::Envelope(json::Json::object()))); }, true},
        {"garbage", [&] { server.SetReply("GET", "/time", Reply::Json(json::Json("\x00junk"))); }, false},
        {"no answer", [&] { server.Fail("GET", "/time", Fault::Status(500)); }, false},
    };
    for (const auto& [name, arrange, answered] : unusable) {
        SettingsHelper::SaveLocalStorageValue("ServerTimeDifferenceOffset", 1234.0);
        arrange();
        EXPECT_EQ(APIHelper::RenewServerTimeOffset(), answered) << name;
        // This is the difference from GetServerTimeOffset, which writes 0 in the same situations:
        // a renewal without a usable time keeps the earlier offset.
        EXPECT_DOUBLE_EQ(StoredOffset(), 1234) << name << ": the offset taken from the step stays";
    }
}

TEST_F(DeviceOperationsTest, RegistrationSendsIdentityAndAdapterAddressesWithoutToken) {
    // Replaces the machine's real adapters, so the addresses in the body do not depend on where
    // the test runs. Only an Ethernet adapter is reported, which is why the Wi-Fi address is sent
    // as "NA".
    AdaptersHelper::ScopedAdapterReader adapters([] {
        return std::vector<AdaptersHelper::AdapterInfo>{
            {"Ethernet", "e1000e", "eth0", "00-1A-2B-3C-4D-5E", "10.0.0.2"}};
    });

    const auto answer = APIHelper::AddDeviceToRegister();

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, 200);
    const auto request = server.RequestsTo("/unregistered-device").at(0);
    EXPECT_EQ(request.body, R"({"clientGeneratedDeviceIdentifier":"TESTDEVICE01","deviceOs":"WINDOWS",)"
                            R"("deviceWifiMacAddress":"NA","deviceEthernetMacAddress":"00-1A-2B-3C-4D-5E"})");
    EXPECT_EQ(request.Header("customerID"), "7");
    // A token is stored by the fixture, so its absence here shows that registration leaves it out
    // on purpose and not for want of one.
    EXPECT_FALSE(request.HasHeader("Authorization"));
}

TEST_F(DeviceOperationsTest, RefusedRegistrationStillGivesTheEnvelopeAndNoCustomerSendsNoCustomerHeader) {
    SettingsHelper::RemoveSetting("3CustomerId", false);
    device.RefuseRegistration(400, "Device already registered");

    const auto answer = APIHelper::AddDeviceToRegister();

    // A 400 that carries an envelope is handed back, so the caller can read the server's code and
    // message.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, 400);
    EXPECT_EQ(answer->message, "Device already registered");
    // With no stored customer the header is left out altogether, not sent as 0 as the login body
    // does.
    EXPECT_FALSE(server.RequestsTo("/unregistered-device").at(0).HasHeader("customerID"));
}

TEST_F(DeviceOperationsTest, OnboardingStateIsAskedByDeviceIdentifierWithTheCustomerHeaderOnly) {
    const auto answer = APIHelper::GetOnBoarding();

    ASSERT_TRUE(answer && answer->result);
    EXPECT_EQ(answer->result->isDeviceOnboarded, true);
    EXPECT_EQ(answer->result->deviceId, 101);
    // The identifier is part of the path, so it is the client-generated one, while the answer
    // brings the server's id 101.
    const auto request = server.RequestsTo("/device/onboarding/TESTDEVICE01").at(0);
    EXPECT_EQ(request.Header("customerId"), "7");
    EXPECT_FALSE(request.HasHeader("Authorization"));
    EXPECT_FALSE(request.QueryValue("time").empty());
}

TEST_F(DeviceOperationsTest, CustomerCodeLookupGivesTheIdOnlyForStatus200) {
    device.AddCustomerCode("LUMDEMO", 42);

    const auto known = APIHelper::GetUniqueCustomerIdMask("LUMDEMO");
    ASSERT_TRUE(known && known->result);
    EXPECT_EQ(known->result->customerId, 42);
    const auto request = server.RequestsTo("/customer/id-from-mask").at(0);
    EXPECT_EQ(request.body, R"({"uniqueCustomerIdMask":"LUMDEMO"})");
    EXPECT_FALSE(request.HasHeader("customerID"));
    EXPECT_FALSE(request.HasHeader("Authorization"));

    // An unknown code gives no value at all, unlike a refused registration, where the envelope is
    // still returned.
    EXPECT_FALSE(APIHelper::GetUniqueCustomerIdMask("NOSUCH"));
}

TEST_F(DeviceOperationsTest, ConfigurationIsAskedForTheServerDeviceIdWithTheToken) {
    const auto answer = APIHelper::GetDeviceConfig();

    ASSERT_TRUE(answer && answer->result);
    ASSERT_EQ(answer->result->size(), 1u);
    EXPECT_EQ(answer->result->at(0).config->panelOnTime, "07:00:00");
    const auto request = server.RequestsTo("/deviceConfig").at(0);
    // The query uses the id given by the server, 101, and not the client-generated identifier used
    // for onboarding.
    EXPECT_EQ(request.QueryValue("deviceIds"), "101");
    EXPECT_FALSE(request.QueryValue("time").empty());
    EXPECT_EQ(request.Header("Authorization"), "Bearer token-a");

    server.Fail("GET", "/deviceConfig", Fault::Status(500));
    EXPECT_FALSE(APIHelper::GetDeviceConfig());
}

TEST_F(DeviceOperationsTest, DeviceModelIsStoredFromDeviceMeWhichSendsNoTime) {
    PanelModel panel;
    panel.panelId = 9;
    panel.panelIp = "10.0.0.50";
    device.SetPanels({panel});

    APIHelper::GetDeviceMePanelDetails();

    const auto request = server.RequestsTo("/device/me").at(0);
    // Comparing the whole target rules out any query string, including the time value that the
    // other GET calls add.
    EXPECT_EQ(request.target, "/device/me");
    EXPECT_EQ(request.Header("Authorization"), "Bearer token-a");
    // The call returns nothing that is checked here; its effect is read back from the stored
    // device model.
    const auto panels = LumUtility::GetPanels();
    ASSERT_TRUE(panels);
    ASSERT_EQ(panels->size(), 1u);
    EXPECT_EQ(panels->at(0).panelIp, "10.0.0.50");
    EXPECT_EQ(platform::ToText(SettingsHelper::ReadSetting("5DeviceIdentifierSeverGeneratedWithDeviceName", false)),
              "Lobby screen(101)");
}

TEST_F(DeviceOperationsTest, DeviceMeWithoutADeviceFailsTheCallerAndKeepsTheStoredModel) {
    APIHelper::GetDeviceMePanelDetails();
    // A good model is stored first, so the final comparison can show that neither failure touched
    // the file.
    const auto stored = LumUtility::ReadTextFile("DeviceModel.txt", "DeviceModel");

    // The answer succeeds but its result is null. This throws just as the 500 below does, so
    // callers must be ready to catch a runtime_error from both.
    server.SetReply("GET", "/device/me", Reply::Json(Reply::Envelope(nullptr)), fakecms::Access::Device);
    EXPECT_THROW(APIHelper::GetDeviceMePanelDetails(), std::runtime_error);
    server.Fail("GET", "/device/me", Fault::Status(500));
    EXPECT_THROW(APIHelper::GetDeviceMePanelDetails(), std::runtime_error);

    EXPECT_EQ(LumUtility::ReadTextFile("DeviceModel.txt", "DeviceModel"), stored);
}

TEST_F(DeviceOperationsTest, LocalServerLinkIsPutWithTheToken) {
    const auto answer = APIHelper::AddDeviceToLocalServer("192.168.1.5:8080");

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, 200);
    // Read from the fake server's own list, which shows that the address was accepted there and
    // not only sent.
    EXPECT_EQ(device.LocalServers(), std::vector<std::string>{"192.168.1.5:8080"});
    const auto request = server.RequestsTo("/device/set-local-server").at(0);
    EXPECT_EQ(request.body, R"({"localServerIP":"192.168.1.5:8080"})");
    EXPECT_EQ(request.Header("Authorization"), "Bearer token-a");
}

}  // namespace
}  // namespace lumora
