/*
 * Pins the JSON form of the device, configuration and reply records. Default-constructed records
 * are written out to fix key names, key order and default values. Literal replies are then parsed
 * into records, checked field by field, and in two tests written, read and written again to show
 * that nothing the record holds is lost. Together the tests separate three kinds of input: keys a
 * record declares, keys it does not know, and known keys holding a value of the wrong type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Config.h"
#include "foundation/DeviceRecords.h"

namespace lumora {
namespace {

using json::Json;

// Lists a record's keys in the order they are written. This works because a default record still
// writes its empty fields as null, so no key goes missing, and because Json keeps insertion order;
// a sorting JSON type would return the keys alphabetically and the order checks would fail.
template <typename Record>
std::vector<std::string> WrittenKeys() {
    // The empty braces value-initialise the record, so plain numbers start at zero rather than at
    // an indeterminate value.
    const Json written = Record{};
    std::vector<std::string> keys;
    for (const auto& item : written.items()) keys.push_back(item.key());
    return keys;
}

// Vector equality covers content, order and length at once, so a key that is added, dropped,
// renamed or moved in a record makes its comparison fail. The lists here have to change together
// with the records.
TEST(DeviceRecordsTest, EveryKeyIsWrittenInDeclarationOrderNullsIncluded) {
    using Keys = std::vector<std::string>;
    EXPECT_EQ(WrittenKeys<Config>(),
              (Keys{"logUploadStartTime", "planogramSyncStartTime", "planogramSyncIntervalInMinutes",
                    "screenCaptureIntervalTime", "errorUpdateIntervalTime", "displayLogIntervalTime", "panelOnTime",
                    "panelOffTime", "businessOnTime", "businessOffTime", "logUpdateIntervalTime",
                    "touchScreenWebViewUrl", "touchScreenWebViewNoActionTimeoutInSeconds", "twitterSDKClientKey",
                    "twitterSDKConsumerKey", "frequencyOfPanelStatusUpdate", "frequencyOfSnapshotsUpdate",
                    "frequencyOfDataCollectionUpdate", "contentPlaybackSyncInterval", "enableProofOfPlaySnapshots",
                    "facebookKeyUpdateTimestamp", "weekOffs", "alwaysUseRabbitMqForOnPremise", "rabbitMqHost"}));
    EXPECT_EQ(WrittenKeys<Device>(),
              (Keys{"deviceId", "lastSyncTime", "status", "ipAddress", "createdBy", "createdOn", "modifiedOn",
                    "customerId", "deviceGroupId", "isAudioEnabled", "deviceGroupName", "aspectRatioId", "panels",
                    "deviceName", "clientGeneratedDeviceIdentifier", "deviceWifiMacAddress",
                    "deviceEthernetMacAddress", "deviceOs", "location", "locationId", "localServerIP", "lastAccess",
                    "isManuallyAdded"}));
    EXPECT_EQ(WrittenKeys<PanelModel>(),
              (Keys{"panelId", "customerId", "status", "createdOn", "modifiedOn", "panelStatus", "panelIp", "deviceId",
                    "panelName", "panelSerialNumber", "isAudioEnabled", "timeOfPanelStatus", "panelControl",
                    "panelActivityStatus", "hdmiActivityStatus"}));
    EXPECT_EQ(WrittenKeys<AddDeviceResult>(),
              (Keys{"unregisteredDeviceId", "clientGeneratedDeviceIdentifier", "deviceWifiMacAddress",
                    "deviceEthernetMacAddress", "deviceOs", "field", "message"}));
    // Five reply types share this envelope. LumResponse and LumTime are compared separately below
    // because they write no pagination key.
    const Keys envelope{"result", "pagination", "name", "code", "message"};
    EXPECT_EQ(WrittenKeys<LumDeviceConfigurations>(), envelope);
    EXPECT_EQ(WrittenKeys<LumDeviceLogin>(), envelope);
    EXPECT_EQ(WrittenKeys<LumOnBoarding>(), envelope);
    EXPECT_EQ(WrittenKeys<LumAddDevice>(), envelope);
    EXPECT_EQ(WrittenKeys<LumPushRegistration>(), envelope);
    EXPECT_EQ(WrittenKeys<LumResponse>(), (Keys{"result", "name", "code", "message"}));
    EXPECT_EQ(WrittenKeys<LumTime>(), (Keys{"result", "name", "code", "message"}));
    // The full text is compared here because key names alone would not show the defaults: an id is
    // a plain number and writes 0, while an unset name writes null.
    EXPECT_EQ(Json(Location{}).dump(), R"({"locationId":0,"locationName":null})");
    // In a default reply the code is 0 and the remaining keys are null, so a reader must not take
    // a null code as the sign of an unset reply.
    EXPECT_EQ(Json(LumAddDevice{}).dump(),
              R"({"result":null,"pagination":null,"name":null,"code":0,"message":null})");
}

// Parsing has to get past undeclared keys at three places ("extra", "unknown" and the
// object-valued lastSyncTime is declared but oddly shaped) without throwing, and must still fill
// the fields around them.
TEST(DeviceRecordsTest, LoginReplyKeepsWhatItDeclaresAndIgnoresTheRest) {
    const auto reply = Json::parse(R"({
        "code": 200, "name": "OK", "message": "done", "extra": true,
        "result": {
            "deviceAuthToken": "tok",
            "device": {
                "deviceId": 17, "deviceName": "Lobby", "deviceGroupId": "7", "unknown": [1, 2],
                "lastSyncTime": {"at": "yesterday"}, "ipAddress": "10.0.0.9", "lastAccess": 1700000000000,
                "location": {"locationId": 3, "locationName": "Hall"},
                "panels": [{"panelId": 5, "panelIp": "10.0.0.20", "panelControl": "LAN", "panelSerialNumber": 99}]
            }
        }
    })").get<LumDeviceLogin>();

    EXPECT_EQ(reply.code, 200);
    // ASSERT leaves the test here if either level is empty, which protects the dereferences that
    // follow.
    ASSERT_TRUE(reply.result && reply.result->device);
    EXPECT_EQ(reply.result->deviceAuthToken, "tok");
    const Device& device = *reply.result->device;
    EXPECT_EQ(device.deviceId, 17);
    EXPECT_EQ(device.deviceName, "Lobby");
    EXPECT_EQ(device.deviceGroupId, std::nullopt);  // wrong type: left at its default
    // The sync time is kept as the JSON that arrived, so even an object comes through intact
    // instead of being dropped as a wrong type.
    EXPECT_EQ(device.lastSyncTime, Json::parse(R"({"at":"yesterday"})"));
    // 1700000000000 is far above 2147483647, the largest 32-bit signed value, so this field needs
    // a 64-bit type.
    EXPECT_EQ(device.lastAccess, 1700000000000);
    ASSERT_TRUE(device.location);
    EXPECT_EQ(device.location->locationName, "Hall");
    ASSERT_TRUE(device.panels && device.panels->size() == 1);
    EXPECT_EQ(device.panels->front().panelId, 5);
    EXPECT_EQ(device.panels->front().panelControl, "LAN");
    EXPECT_EQ(device.panels->front().panelSerialNumber, 99);

    // Writing starts from the record and not from the parsed text, so only declared fields can
    // appear in the result.
    const Json written = device;
    EXPECT_FALSE(written.contains("unknown"));
    EXPECT_EQ(written.at("ipAddress"), "10.0.0.9");
    // The text "7" was refused on reading and is not remembered: the key is written as null, not
    // as the original value.
    EXPECT_TRUE(written.at("deviceGroupId").is_null());
    // Reads the written form back and writes it again. Comparing the two JSON values checks all
    // the fields without needing an equality operator on Device.
    EXPECT_EQ(Json(written.get<Device>()), written);
}

// Follows a configuration list through reading and writing, with an explicit null, a wrong-typed
// value and a null inside an array along the way.
TEST(DeviceRecordsTest, ConfigurationReplyRoundTrips) {
    const auto reply = Json::parse(R"({
        "code": 200, "message": null,
        "result": [{"deviceId": 17, "config": {
            "panelOnTime": "08:30:00", "businessOnTime": null, "touchScreenWebViewNoActionTimeoutInSeconds": 45,
            "frequencyOfPanelStatusUpdate": "often", "enableProofOfPlaySnapshots": true,
            "weekOffs": ["Sat", null, "Sun"], "rabbitMqHost": "mq.example"}}]
    })").get<LumDeviceConfigurations>();

    ASSERT_TRUE(reply.result && reply.result->size() == 1);
    EXPECT_EQ(reply.result->front().deviceId, 17);
    ASSERT_TRUE(reply.result->front().config);
    const Config& config = *reply.result->front().config;
    EXPECT_EQ(config.panelOnTime, "08:30:00");
    // An explicit null and a wrong-typed value ("often", two lines below) both end up as an empty
    // optional, so the record cannot tell them apart afterwards.
    EXPECT_EQ(config.businessOnTime, std::nullopt);
    EXPECT_EQ(config.touchScreenWebViewNoActionTimeoutInSeconds, 45);
    EXPECT_EQ(config.frequencyOfPanelStatusUpdate, std::nullopt);
    EXPECT_EQ(config.enableProofOfPlaySnapshots, true);
    // The elements are optional themselves, so the null in the middle keeps its place and the list
    // still has three entries.
    EXPECT_EQ(config.weekOffs, (std::vector<std::optional<std::string>>{"Sat", std::nullopt, "Sun"}));

    const Json written = reply;
    EXPECT_EQ(Json(written.get<LumDeviceConfigurations>()), written);
    // Checks the text as well, since the null element must be written back as null and not
    // skipped.
    EXPECT_EQ(written.at("result").at(0).at("config").at("weekOffs").dump(), R"(["Sat",null,"Sun"])");
}

// The results are dereferenced without a prior check because each literal supplies one. Several
// envelope keys are left out on purpose of the shape being read, and their absence must not stop
// the read.
TEST(DeviceRecordsTest, SmallRepliesReadTheirResult) {
    EXPECT_EQ(Json::parse(R"({"result":{"currentTime":1700000000123}})").get<LumTime>().result->currentTime,
              1700000000123);
    const auto onboarding = Json::parse(R"({"result":{"isDeviceOnboarded":true,"deviceId":4},"code":200})")
                                .get<LumOnBoarding>();
    EXPECT_EQ(onboarding.result->isDeviceOnboarded, true);
    EXPECT_EQ(onboarding.result->deviceId, 4);
    const auto added = Json::parse(R"({"result":{"unregisteredDeviceId":12},"code":201})").get<LumAddDevice>();
    EXPECT_EQ(added.code, 201);
    // The result of LumAddDevice is held as raw JSON, so the caller converts it to AddDeviceResult
    // in a separate step.
    EXPECT_EQ(added.result.get<AddDeviceResult>().unregisteredDeviceId, 12);
    // A null code does not make the read fail, and the result of this reply is plain text rather
    // than an object.
    EXPECT_EQ(Json::parse(R"({"result":"registered","code":null})").get<LumPushRegistration>().result, "registered");
}

}  // namespace
}  // namespace lumora
