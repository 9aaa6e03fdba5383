/*
 * Sets up a logged-in device with a fake server and a fresh command handler, and takes the shared
 * handler and log sink out again afterwards. A test starts a command, lets Finish drive it in
 * virtual time and then reads from the server's records what was acknowledged.
 */
#include "control/CommandFixture.h"

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/NetworkState.h"
#include "foundation/SettingsHelper.h"
#include "support/CommandDeviceLogin.h"

namespace lumora::testing {

using C = LumConstants;
using namespace std::chrono_literals;

CommandFixture::CommandFixture(std::map<std::string, std::string> configuration)
    : context(std::move(configuration)),
      network(std::make_shared<FixedNetworkState>(
          ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})) {
    LogHelper::InstallSink(logs);
    RemoteCommandHandler::Install(handler);
    LogInCommandDevice(server);
    SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
    SettingsHelper::AddSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, std::string("TESTDEVICE01"), false);
}

CommandFixture::~CommandFixture() {
    // Work still queued runs while the handler and the sink are in place, so the order of these
    // steps matters.
    dispatcher.RunUntilIdle();
    RemoteCommandHandler::Install(nullptr);
    LogHelper::WaitUntilIdle();
    LogHelper::InstallSink(nullptr);
}

std::vector<std::string> CommandFixture::Acknowledgements(std::int32_t messageId) const {
    std::vector<std::string> acknowledgements;
    for (const auto& request : server.RequestsTo("/push/acknowledge")) {
        const json::Json body = json::Json::parse(request.body);
        EXPECT_EQ(request.method, "PUT");
        std::vector<std::string> keys;
        for (const auto& item : body.items()) keys.push_back(item.key());
        // The fields and their order are checked for each recorded request, before the filter, so
        // a malformed acknowledgement of another message fails the test too.
        EXPECT_EQ(keys, (std::vector<std::string>{"messageId", "deviceId", "pushId", "acknowledgement"}));
        if (body["messageId"] != messageId) continue;
        EXPECT_EQ(body["deviceId"], 101);
        acknowledgements.push_back(std::to_string(body["pushId"].get<int>()) + ":" +
                                   body["acknowledgement"].get<std::string>());
    }
    return acknowledgements;
}

void CommandFixture::Finish(const platform::Task<void>& task) {
    // At most 1000 steps of 100 ms, or 100 virtual seconds, so a task that never ends fails
    // instead of hanging. Ready work runs before time moves.
    for (int step = 0; step < 1000 && !task.IsCompleted(); ++step) {
        dispatcher.RunUntilIdle();
        if (!task.IsCompleted()) dispatcher.AdvanceBy(100ms);
    }
    // A failure here leaves only Finish; the calling test goes on.
    ASSERT_TRUE(task.IsCompleted());
    dispatcher.RunUntilIdle();
}

std::int64_t CommandFixture::NowStamp() const { return LumUtility::GetCurrentUnixTimeStamp(); }

}  // namespace lumora::testing
