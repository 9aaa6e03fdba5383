/*
 * Sets up both ends of a device test: the replies of the fake server and the configuration file
 * and stored settings of the player. ServeDeviceCommandedOverBroker combines the smaller helpers
 * and then replaces the device configuration with one that also names the broker.
 * ServeSampleCustomerPlaying returns a catalog by value, which AppendToFirstRegion can extend in
 * place. The schedule exists only in that returned catalog, because nothing here hands it back to
 * the server.
 */
#include "ServedDevice.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fakecms/SampleCustomer.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/SettingsHelper.h"
#include "platform/Clock.h"
#include "support/RabbitBroker.h"

namespace lumora::testing {

std::unique_ptr<fakecms::DeviceEndpoints> ServeAlwaysOnDevice(fakecms::FakeCmsServer& server) {
    auto endpoints = std::make_unique<fakecms::DeviceEndpoints>(server);
    Config config = fakecms::DeviceEndpoints::SampleConfig();
    // An empty list names no day off, so no weekday is left out of the on and off times below,
    // which span the day to its last second.
    config.weekOffs = std::vector<std::optional<std::string>>{};
    config.panelOnTime = "00:00:00";
    config.panelOffTime = "23:59:59";
    endpoints->SetConfig(config);
    server.SetReply("POST", "/analytics/content-download", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
    return endpoints;
}

std::unique_ptr<fakecms::DeviceEndpoints> ServeDeviceCommandedOverBroker(fakecms::FakeCmsServer& server,
                                                                        const std::filesystem::path& configuration,
                                                                        int brokerPort) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its mode changes. The port goes in as a JSON string: 5672 is written as "5672",
    // quotes included.
    std::ofstream(configuration) << R"({"ENCRYPTION_PWD": "0123456789abcdef", "ENCRYPTION_SALT": "fedcba9876543210", )"
                                 << R"("RABBIT_SERVER_USER_NAME": ")" << RabbitBroker::kUserName << R"(", )"
                                 << R"("RABBIT_SERVER_PASSWORD": ")" << RabbitBroker::kPassword << R"(", )"
                                 << R"("RABBIT_SERVER_PORT": ")" << brokerPort << R"("})";
    // Replaces the mode the file was created with, leaving read and write for the owner alone.
    std::filesystem::permissions(configuration,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const platform::LocalTime now = platform::Clock::Current().LocalNow();
    fakecms::ServeSampleCustomer(server, std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(now)});
    auto endpoints = ServeAlwaysOnDevice(server);
    // Starts again from the sample configuration, so the always-on values have to be repeated:
    // this SetConfig follows the one made in ServeAlwaysOnDevice.
    Config config = fakecms::DeviceEndpoints::SampleConfig();
    config.weekOffs = std::vector<std::optional<std::string>>{};
    config.panelOnTime = "00:00:00";
    config.panelOffTime = "23:59:59";
    config.alwaysUseRabbitMqForOnPremise = true;
    config.rabbitMqHost = "127.0.0.1";
    endpoints->SetConfig(config);
    server.SetReply("PUT", "/push/acknowledge", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
    StoreOnboardedDevice(server.BaseUrl());
    return endpoints;
}

void WriteMediaKeysConfiguration(const std::filesystem::path& configuration) {
    std::ofstream(configuration) << R"({"ENCRYPTION_PWD": "0123456789abcdef", "ENCRYPTION_SALT": "fedcba9876543210"})";
    std::filesystem::permissions(configuration,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

void StoreOnboardedDevice(const std::string& baseUrl) {
    using C = LumConstants;
    SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, baseUrl);
    // The same identifier, 101, is the deviceId of the schedule in ServeSampleCustomerPlaying;
    // change both together.
    SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{101});
    SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("token-of-onboarding"));
    SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
    SettingsHelper::AddSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, std::string("TESTDEVICE01"), false);
}

fakecms::CustomerCatalog ServeSampleCustomerPlaying(fakecms::FakeCmsServer& server, std::int32_t layoutId,
                                                   std::chrono::hours ahead) {
    // One clock reading gives the date and both ends of the schedule, so they cannot disagree
    // around midnight. At 14:00 with ahead = 2 h the layout is scheduled from 13:00 to 16:00.
    const platform::LocalTime now = platform::Clock::Current().LocalNow();
    const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(now)};
    fakecms::ServeSampleCustomer(server, today);
    fakecms::CustomerCatalog catalog = fakecms::SampleCustomer(server.BaseUrl(), today);
    const auto text = [](platform::LocalTime moment) {
        return LumExtensions::ToLumDateTimeString(std::chrono::floor<std::chrono::seconds>(moment));
    };
    LayoutScheduleResult schedule;
    schedule.deviceId = 101;
    schedule.layouts = std::vector<ScheduledLayout>{
        {71, "Sample week", layoutId, text(now - std::chrono::hours{1}), text(now + ahead), 0}};
    catalog.schedule = schedule;
    return catalog;
}

void AppendToFirstRegion(fakecms::CustomerCatalog& catalog, std::int32_t layoutId, const json::Json& content) {
    const std::int32_t id = content["contentId"].get<std::int32_t>();
    catalog.contents[id] = content;
    // A reference into the catalog, so the push_back below changes the caller's layout.
    json::Json& playlist = catalog.layouts.at(layoutId)["regions"][0]["globalRegionContentPlaylistContents"];
    // A copy, which leaves the first item as it was and supplies the fields not set below. The
    // region must therefore already have an item.
    json::Json item = playlist[0];
    item["contentId"] = id;
    item["contentVersionId"] = content["contentVersion"];
    // Taken before the push, so orders count from 1: a playlist of two items gives the new one
    // order 3.
    item["order"] = playlist.size() + 1;
    playlist.push_back(item);
}

}  // namespace lumora::testing
