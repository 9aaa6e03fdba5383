/*
 * Puts a device, its database, its settings and a fake server into one known state before a test,
 * and drains background work afterwards. The constructor fixes the clock and network state first,
 * then prepares the database, then stores the address and token that requests need. Tests start
 * work, call RunPoolJobs, and only then look at what reached the server.
 */
#include "records/ReportingFixture.h"

#include "foundation/LogHelper.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "records/DatabaseLogSink.h"
#include "records/LogManager.h"
#include "records/SQLiteHelper.h"

namespace lumora::testing {

HttpHelper::TransportLimits ReportingFixture::ShortLimits() {
    HttpHelper::TransportLimits shortLimits;
    shortLimits.requestTimeout = std::chrono::milliseconds{1500};
    shortLimits.probeTimeout = std::chrono::milliseconds{300};
    return shortLimits;
}

ReportingFixture::ReportingFixture() {
    dispatcher.VirtualClock().SetLocalNow(At(10, 0, 0));
    network = std::make_unique<ScopedNetworkState>(std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{}));
    InstallDatabaseLogSink();
    SQLiteHelper::Initialize();
    // Lines still queued from the start-up have to be written before the delete, or they could
    // land in the emptied table.
    LogHelper::WaitUntilIdle();
    LogManager::DeleteLog();
    SettingsHelper::SaveLocalStorageValue("APIBaseURL", server.BaseUrl());
    SettingsHelper::SaveLocalStorageValue("5DeviceIdentifierSeverGenerated", std::int32_t{101});
    SettingsHelper::AddSetting("3CustomerId", std::int32_t{7}, false);
    SettingsHelper::SaveLocalStorageValue("SeverDeviceAuthToken", std::string("device-token"));
    server.SetCurrentToken("device-token");
}

ReportingFixture::~ReportingFixture() {
    // Jobs can still write log lines, so they run out before the sink is removed.
    RunPoolJobs();
    LogHelper::WaitUntilIdle();
    LogHelper::InstallSink(nullptr);
}

platform::LocalTime ReportingFixture::At(int hour, int minute, int second, int day) {
    using namespace std::chrono;
    return platform::LocalTime{local_days{2024y / March / day}.time_since_epoch() + hours{hour} + minutes{minute} +
                               seconds{second}};
}

void ReportingFixture::RunPoolJobs() {
    dispatcher.RunUntilIdle();
    LogHelper::WaitUntilIdle();
}

void ReportingFixture::StorePanels(const std::vector<std::int32_t>& panelIds) {
    Device device;
    device.deviceName = "Lobby screen";
    // An empty list is set first, so that no ids store an empty panel list rather than an absent
    // one.
    device.panels = std::vector<PanelModel>{};
    for (const std::int32_t id : panelIds) {
        PanelModel panel;
        panel.panelId = id;
        device.panels->push_back(panel);
    }
    LumUtility::SaveDeviceModel(device);
}

std::string ReportingFixture::FlatText(const std::string& key) const {
    return platform::ToText(SettingsHelper::GetLocalStorageValue(key));
}

}  // namespace lumora::testing
