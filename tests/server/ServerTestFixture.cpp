#include "server/ServerTestFixture.h"

#include <fstream>
#include <sstream>

#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"

namespace lumora::testing {

HttpHelper::TransportLimits ServerTest::ShortLimits() {
    HttpHelper::TransportLimits limits;
    limits.requestTimeout = std::chrono::milliseconds{1500};
    limits.probeTimeout = std::chrono::milliseconds{300};
    limits.downloadStallLimit = std::chrono::milliseconds{300};
    return limits;
}

ServerTest::ServerTest() {
    LogHelper::InstallSink(logs);
    SetNetwork(true);
    UseConfiguration({});
}

ServerTest::~ServerTest() {
    LogHelper::WaitUntilIdle();
    LogHelper::InstallSink(nullptr);
}

void ServerTest::UseConfiguration(std::map<std::string, std::string> configuration) {
    LogHelper::WaitUntilIdle();
    context.reset();
    context = std::make_unique<TestAppContext>(std::move(configuration));
    StoreDevice();
}

void ServerTest::StoreDevice() {
    SettingsHelper::SaveLocalStorageValue("APIBaseURL", server.BaseUrl());
    SettingsHelper::SaveLocalStorageValue("5DeviceIdentifierSeverGenerated", std::int32_t{101});
    SettingsHelper::AddSetting("3CustomerId", std::int32_t{7}, false);
    SettingsHelper::AddSetting("4DeviceIdentifier", std::string("TESTDEVICE01"), false);
}

void ServerTest::SetLocalServer(const std::string& address) {
    SettingsHelper::AddSetting("1localServerIP", address, true);
}

void ServerTest::StoreToken(const std::string& token) {
    SettingsHelper::SaveLocalStorageValue("SeverDeviceAuthToken", token);
}

void ServerTest::SetNetwork(bool available) {
    std::optional<ConnectionProfile> profile;
    if (available) profile = ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"};
    network.reset();
    network =
        std::make_unique<ScopedNetworkState>(std::make_shared<FixedNetworkState>(profile, std::vector<HostName>{}));
}

std::vector<std::string> ServerTest::LogLines() {
    LogHelper::WaitUntilIdle();
    return logs->Lines();
}

std::vector<DeviceError> ServerTest::DeviceErrors() {
    LogHelper::WaitUntilIdle();
    return logs->DeviceErrors();
}

bool ServerTest::Logged(const std::string& fragment) {
    for (const auto& line : LogLines())
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

std::optional<std::string> ServerTest::Dump(const std::string& name) {
    LogHelper::WaitUntilIdle();
    std::ifstream file(LumUtility::LocalFolder() / "LumLogData" / (name + ".txt"), std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ServerTest::FlatText(const std::string& key) {
    return platform::ToText(SettingsHelper::GetLocalStorageValue(key));
}

}  // namespace lumora::testing
