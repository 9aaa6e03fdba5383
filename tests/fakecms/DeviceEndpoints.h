#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakecms/FakeCmsServer.h"
#include "foundation/Config.h"
#include "foundation/DeviceRecords.h"

namespace lumora::fakecms {

// The device side of the fake server: "/time" (the real clock unless a time is set),
// "/unregistered-device" (records the registration; a refusal can be set), "/device/onboarding/{id}"
// (header "customerId"), "/customer/id-from-mask" (known codes; others 404), and, with the device
// token, "/deviceConfig", "/device/me" (the server's device with its panels) and
// "/device/set-local-server".
class DeviceEndpoints {
public:
    explicit DeviceEndpoints(FakeCmsServer& server);

    // Unix milliseconds that "/time" answers; none: the real clock.
    void SetServerTime(std::optional<std::int64_t> unixMilliseconds);
    void SetOnboarded(bool onboarded);
    void AddCustomerCode(const std::string& code, std::int32_t customerId);
    // Registrations are answered with this status and message (code = status), result null.
    void RefuseRegistration(int status, const std::string& message);
    void SetConfig(Config config);
    void SetPanels(std::vector<PanelModel> panels);
    // The addresses sent to "/device/set-local-server", in order.
    std::vector<std::string> LocalServers() const;

    // The sample customer's device configuration.
    static Config SampleConfig();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace lumora::fakecms
