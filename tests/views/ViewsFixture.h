#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Views/SettingsViewModel.h"
#include "fakecms/CustomerEndpoints.h"
#include "fakecms/DeviceEndpoints.h"
#include "fakecms/FakeCmsServer.h"
#include "foundation/NetworkUtility.h"
#include "platform/ManualDispatcher.h"
#include "player/App.h"
#include "player/FakeAppWindow.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"

namespace lumora::testing {

// A device of customer 7 that has no server device id yet, in a fresh context, on a manual
// dispatcher in virtual time, with network, whose cloud server is a fake server on loopback; the
// application object has a recording window.
class ViewsTest : public ::testing::Test {
protected:
    ViewsTest();
    ~ViewsTest() override;

    // A device that knows only its server and identifier, in a fresh context with this configuration.
    void UseFreshDevice(std::map<std::string, std::string> configuration = {});
    void SetNetwork(bool available);
    void StoreCustomer(std::int32_t customerId);
    void StoreServerDeviceId(std::int32_t deviceId);
    std::string FlatText(const std::string& key) const;
    bool Logged(const std::string& fragment) const;

    // A view model whose status lines land in StatusHistory().
    std::shared_ptr<SettingsViewModel> NewViewModel();
    const std::vector<std::string>& StatusHistory() const { return *statusHistory_; }

    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
    std::unique_ptr<TestAppContext> context;
    std::unique_ptr<ScopedNetworkState> network;
    fakecms::FakeCmsServer server;
    fakecms::DeviceEndpoints device{server};
    fakecms::CustomerEndpoints customer{server};
    std::shared_ptr<FakeAppWindow> window = std::make_shared<FakeAppWindow>();
    App app{window};

private:
    std::shared_ptr<std::vector<std::string>> statusHistory_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace lumora::testing
