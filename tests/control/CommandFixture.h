#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "control/RemoteCommandHandler.h"
#include "fakecms/FakeCmsServer.h"
#include "foundation/NetworkUtility.h"
#include "platform/ManualDispatcher.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"

namespace lumora::testing {

// An onboarded device (server id 101, customer 7) whose server is the fake one, which records the
// acknowledgements; a fresh command handler; virtual time on the UI thread.
class CommandFixture : public ::testing::Test {
protected:
    explicit CommandFixture(std::map<std::string, std::string> configuration = {});
    ~CommandFixture() override;

    // The acknowledgements as "pushId:ACK" in the order received (messageId and deviceId checked).
    std::vector<std::string> Acknowledgements(std::int32_t messageId) const;
    // Runs the UI thread until the task is done, a virtual 100 ms at a time.
    void Finish(const platform::Task<void>& task);
    std::int64_t NowStamp() const;

    TestAppContext context;
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    fakecms::FakeCmsServer server;
    ScopedNetworkState network;
    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
    std::shared_ptr<RemoteCommandHandler> handler = std::make_shared<RemoteCommandHandler>();
};

}  // namespace lumora::testing
