#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakecms/FakeCmsServer.h"
#include "foundation/Config.h"
#include "foundation/DeviceRecords.h"

namespace lumora::fakecms {

// A device as it registered: its identifier and the customer it registered with.
struct Registration {
    std::string deviceIdentifier;
    std::int32_t customerId = 0;
    bool accepted = false;
};

// When the server accepts a registered device, once acceptance is required.
struct Acceptance {
    // After this many onboarding polls of the device that answered not accepted.
    std::optional<int> afterPolls;
    // This long after its registration.
    std::optional<std::chrono::milliseconds> afterDelay;
};

// The device side of the fake server: "/time" (the real clock unless a time is set),
// "/unregistered-device" (records the registration; a refusal can be set), "/device/onboarding/{id}"
// (header "customerId"), "/customer/id-from-mask" (known codes; others 404), and, with the device
// token, "/deviceConfig", "/device/me" (the server's device with its panels) and
// "/device/set-local-server".
//
// Onboarding answers SetOnboarded's state until acceptance is required: from then on a device is
// onboarded only once it has registered and been accepted, and only for the customer it registered
// with. "POST /fakecms/accept" accepts every registered device, as an operator would.
class DeviceEndpoints {
public:
    explicit DeviceEndpoints(FakeCmsServer& server);

    // Unix milliseconds that "/time" answers; none: the real clock.
    void SetServerTime(std::optional<std::int64_t> unixMilliseconds);
    void SetOnboarded(bool onboarded);
    void AddCustomerCode(const std::string& code, std::int32_t customerId);
    // Registrations are answered with this status and message, result null; the envelope's code is
    // code when given, else the status.
    void RefuseRegistration(int status, const std::string& message, std::optional<std::int32_t> code = std::nullopt);
    // Registrations are taken again.
    void AllowRegistration();
    void RequireAcceptance(Acceptance acceptance = {});
    // Accepts every device registered so far.
    void AcceptRegistered();
    std::vector<Registration> Registrations() const;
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
