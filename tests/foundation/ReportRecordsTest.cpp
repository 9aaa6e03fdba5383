/*
 * Compares the JSON of report records and request bodies as exact text, so key order, key spelling
 * and explicit nulls all count. One body is also read back to show which fields survive the round
 * trip.
 */
#include <gtest/gtest.h>

#include "foundation/ReportRecords.h"
#include "foundation/RequestBodies.h"

namespace lumora {
namespace {

// The unset url is written as an empty string, whereas the unset ids appear as null instead of
// being left out.
TEST(ReportRecordsTest, DeviceErrorWritesEveryKeyInOrderWithNulls) {
    DeviceError error;
    error.errorCode = 5;
    error.errorDescription = "Internet not available";
    error.timestamp = 1700000000123;
    EXPECT_EQ(json::Json(error).dump(),
              R"({"errorCode":5,"errorDescription":"Internet not available","timestamp":1700000000123,"url":"",)"
              R"("contentId":null,"panelId":null})");
}

// The panel id is written once on the enclosing panel. The row id 9 is not sent at all, so it
// reads back as 0.
TEST(ReportRecordsTest, PanelStatusUploadNestsSamplesWithoutPanelIdOrRowId) {
    PanelStatus sample;
    sample.panelStatus = "ON_HDMI_CONNECTED";
    sample.isAudioEnabled = true;
    sample.timestamp = 42;
    sample.timeZone = "-05:30";
    sample.rowId = 9;
    const LumPanelStatus body{{PanelDetails{7, {sample}}}};
    EXPECT_EQ(json::Json(body).dump(),
              R"({"panels":[{"panelId":7,"panelStatuses":[{"panelStatus":"ON_HDMI_CONNECTED",)"
              R"("panelAdditionalInfo":null,"isAudioEnabled":true,"timestamp":42,"timeZone":"-05:30"}]}]})");

    const auto read = json::Json::parse(json::Json(body).dump()).get<LumPanelStatus>();
    // Fatal because the next lines index the first panel.
    ASSERT_EQ(read.panels.size(), 1u);
    EXPECT_EQ(read.panels[0].panelStatuses[0].timeZone, "-05:30");
    EXPECT_EQ(read.panels[0].panelStatuses[0].rowId, 0);
}

// Keys are matched letter for letter, including pushRegsitrationId; changing a spelling on one
// side alone breaks this test.
TEST(ReportRecordsTest, RequestBodiesHaveTheServersKeys) {
    EXPECT_EQ(json::Json(PushRegistrationBody{"endpoint"}).dump(), R"({"pushRegsitrationId":"endpoint"})");
    EXPECT_EQ(json::Json(CommandAcknowledgementBody{0, std::nullopt, std::nullopt, "RECEIVED"}).dump(),
              R"({"messageId":0,"deviceId":null,"pushId":null,"acknowledgement":"RECEIVED"})");
    EXPECT_EQ(json::Json(EmptyBody{}).dump(), "{}");
    EXPECT_EQ(json::Json(DeviceLoginBody{3, "abc", 4}).dump(),
              R"({"deviceId":3,"clientGeneratedDeviceIdentifier":"abc","customerId":4})");
}

}  // namespace
}  // namespace lumora
