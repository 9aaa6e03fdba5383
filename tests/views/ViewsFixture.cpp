/*
 * Prepares the surroundings of a view test and tears them down in order. The constructor installs
 * the log sink, sets the network state, creates the context and then fills in the settings, which
 * need that context to exist.
 */
#include "views/ViewsFixture.h"

#include "foundation/LogHelper.h"
#include "foundation/SettingsHelper.h"

namespace lumora::testing {

ViewsTest::ViewsTest() {
    LogHelper::InstallSink(logs);
    SetNetwork(true);
    UseFreshDevice();
    StoreCustomer(7);
}

void ViewsTest::UseFreshDevice(std::map<std::string, std::string> configuration) {
    // Destroys the old context before building the new one; assignment alone would do it the other
    // way round.
    context.reset();
    context = std::make_unique<TestAppContext>(std::move(configuration));
    SettingsHelper::SaveLocalStorageValue("APIBaseURL", server.BaseUrl());
    SettingsHelper::AddSetting("4DeviceIdentifier", std::string("TESTDEVICE01"), false);
}

ViewsTest::~ViewsTest() {
    // Queued work may still write log lines, so it runs first, then the log drains, and only then
    // is the sink taken out.
    dispatcher.RunUntilIdle();
    LogHelper::WaitUntilIdle();
    LogHelper::InstallSink(nullptr);
}

void ViewsTest::SetNetwork(bool available) {
    std::optional<ConnectionProfile> profile;
    if (available) profile = ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"};
    // Ends the previous scoped state before the next one begins, so its destructor can't run after
    // the new state is set.
    network.reset();
    network =
        std::make_unique<ScopedNetworkState>(std::make_shared<FixedNetworkState>(profile, std::vector<HostName>{}));
}

void ViewsTest::StoreCustomer(std::int32_t customerId) { SettingsHelper::AddSetting("3CustomerId", customerId, false); }

void ViewsTest::StoreServerDeviceId(std::int32_t deviceId) {
    SettingsHelper::SaveLocalStorageValue("5DeviceIdentifierSeverGenerated", deviceId);
}

std::string ViewsTest::FlatText(const std::string& key) const {
    return platform::ToText(SettingsHelper::GetLocalStorageValue(key));
}

bool ViewsTest::Logged(const std::string& fragment) const {
    LogHelper::WaitUntilIdle();
    return logs->Contains(fragment);
}

std::shared_ptr<SettingsViewModel> ViewsTest::NewViewModel() {
    auto viewModel = SettingsViewModel::Create();
    // Holds the history by shared pointer, so it stays valid for as long as the handler does.
    // Using source avoids a view model that owns itself.
    viewModel->PropertyChanged.Add([history = statusHistory_](NotificationBase& source, const std::string& name) {
        if (name == "DeviceRegisterStatus")
            history->push_back(static_cast<SettingsViewModel&>(source).DeviceRegisterStatus());
    });
    return viewModel;
}

}  // namespace lumora::testing
