#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakecms/FakeCmsServer.h"
#include "foundation/LogSink.h"
#include "foundation/NetworkUtility.h"
#include "server/TransportLimits.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"

namespace lumora::testing {

// A registered, connected device whose cloud server is a fake server on loopback, with short time
// limits: requests 1.5 s, probes 300 ms, download stalls 300 ms.
class ServerTest : public ::testing::Test {
protected:
    ServerTest();
    ~ServerTest() override;

    // A fresh process context with this configuration and the device's settings.
    void UseConfiguration(std::map<std::string, std::string> configuration);
    void SetLocalServer(const std::string& address);
    void StoreToken(const std::string& token);
    void SetNetwork(bool available);

    // Once every pending logging job has finished.
    std::vector<std::string> LogLines();
    std::vector<DeviceError> DeviceErrors();
    bool Logged(const std::string& fragment);
    // The text of "LumLogData/<name>.txt", when dumped.
    std::optional<std::string> Dump(const std::string& name);
    std::string FlatText(const std::string& key);

    static HttpHelper::TransportLimits ShortLimits();

    std::unique_ptr<TestAppContext> context;
    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
    std::unique_ptr<ScopedNetworkState> network;
    HttpHelper::ScopedTransportLimits limits{ShortLimits()};
    fakecms::FakeCmsServer server;

private:
    void StoreDevice();
};

}  // namespace lumora::testing
