/*
 * Plays the server's side of a device's life: registration, onboarding, configuration and the
 * clock. The constructor registers handlers that share one State with the setters and getters, so
 * a test can change answers while the server runs and read back what devices sent. A device
 * registers through "/unregistered-device" and then polls "/device/onboarding/{id}"; once
 * acceptance is required, the polls themselves move it towards being accepted. Handlers and public
 * methods take the state's mutex, while State's own methods expect it to be held already.
 */
#include "fakecms/DeviceEndpoints.h"

#include <chrono>
#include <exception>
#include <map>
#include <string>
#include <mutex>
#include <utility>

#include "fakecms/OutsideServiceEndpoints.h"

namespace lumora::fakecms {

struct DeviceEndpoints::State {
    struct Refusal {
        int status;
        std::string message;
        std::int32_t code;
    };
    // A registration with what Acceptance is measured against: the time it was made, on a clock
    // that does not jump with the system time, and the polls refused so far.
    struct Registered {
        Registration registration;
        std::chrono::steady_clock::time_point registeredAt;
        int pollsNotAccepted = 0;
    };

    // Whether the registered device counts as onboarded for the customer now.
    bool Onboarded(const std::string& deviceIdentifier, std::int32_t customerId);
    // Marks the devices known at this moment; one that registers later starts as not accepted. The
    // caller holds the mutex.
    void Accept();

    mutable std::mutex mutex;
    std::optional<std::int64_t> serverTime;
    // Answers the onboarding polls only as long as acceptance is empty.
    bool onboarded = true;
    std::map<std::string, std::int32_t> customerCodes;
    std::optional<Refusal> registrationRefusal;
    // Once set, it is not emptied again: a further RequireAcceptance replaces the conditions, and
    // devices already accepted stay so.
    std::optional<Acceptance> acceptance;
    // Keyed by device identifier, so a device has one entry however often it registers.
    std::map<std::string, Registered> registrations;
    Config config = SampleConfig();
    std::vector<PanelModel> panels;
    std::vector<std::string> localServers;
    // Counts answers, not devices: a device that registers twice is told 501 and then 502.
    std::int32_t nextUnregisteredId = 501;
};

namespace {

std::int64_t RealUnixMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Gives an empty string for a missing member, a member that is not text, or a body that is no
// object, which includes one that could not be parsed.
std::string TextMember(const json::Json& body, const char* key) {
    return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

// A missing header reads as an empty string, on which std::stol throws; that, text without a
// leading number and a number out of its range all give 0.
std::int32_t CustomerHeader(const RecordedRequest& request, const char* name) {
    try {
        return static_cast<std::int32_t>(std::stol(request.Header(name)));
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

// Not a plain query: a poll can accept the device or add to its count. The caller holds the mutex,
// which is not recursive, so locking here would hang.
bool DeviceEndpoints::State::Onboarded(const std::string& deviceIdentifier, std::int32_t customerId) {
    if (!acceptance) return onboarded;
    const auto found = registrations.find(deviceIdentifier);
    // A poll for another customer ends here and does not count towards afterPolls.
    if (found == registrations.end() || found->second.registration.customerId != customerId) return false;
    Registered& registered = found->second;
    if (!registered.registration.accepted) {
        const bool delayPassed =
            acceptance->afterDelay && std::chrono::steady_clock::now() - registered.registeredAt >= *acceptance->afterDelay;
        // With afterPolls at 2, the first two polls find counts of 0 and 1 and are refused, and
        // the third finds 2 and is accepted. With 0 the first poll is accepted. One fulfilled
        // condition is enough; with neither set, only Accept lets a device in.
        const bool pollsPassed = acceptance->afterPolls && registered.pollsNotAccepted >= *acceptance->afterPolls;
        if (delayPassed || pollsPassed) {
            registered.registration.accepted = true;
        } else {
            ++registered.pollsNotAccepted;
        }
    }
    return registered.registration.accepted;
}

void DeviceEndpoints::State::Accept() {
    for (auto& [identifier, registered] : registrations) registered.registration.accepted = true;
}

DeviceEndpoints::DeviceEndpoints(FakeCmsServer& server) : state_(std::make_shared<State>()) {
    const std::shared_ptr<State> state = state_;
    server.Handle("GET", "/time", [state](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        return Reply::Json(
            Reply::Envelope(json::Json{{"currentTime", state->serverTime.value_or(RealUnixMilliseconds())}}));
    });
    server.Handle("POST", "/unregistered-device", [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        // A refused registration leaves no entry, so Registrations does not list it.
        if (state->registrationRefusal) {
            const auto& [status, message, code] = *state->registrationRefusal;
            return Reply::Json(Reply::Envelope(nullptr, code, message), status);
        }
        // Parsing without exceptions: a malformed body yields a discarded value, from which
        // TextMember reads empty strings.
        const json::Json body = json::Json::parse(request.body, nullptr, false);
        const std::string identifier = TextMember(body, "clientGeneratedDeviceIdentifier");
        const std::int32_t customerId = CustomerHeader(request, "customerID");
        auto& registered = state->registrations[identifier];
        // The lookup above creates an empty entry for an unknown device, which is filled here.
        // Registering again with the same customer keeps acceptance, time and polls; with another
        // customer the device starts over as not accepted.
        if (registered.registration.deviceIdentifier.empty() || registered.registration.customerId != customerId) {
            registered = {{identifier, customerId, false}, std::chrono::steady_clock::now(), 0};
        }
        json::Json result{{"unregisteredDeviceId", state->nextUnregisteredId++},
                          {"clientGeneratedDeviceIdentifier", identifier},
                          {"deviceWifiMacAddress", TextMember(body, "deviceWifiMacAddress")},
                          {"deviceEthernetMacAddress", TextMember(body, "deviceEthernetMacAddress")},
                          {"deviceOs", TextMember(body, "deviceOs")}};
        return Reply::Json(Reply::Envelope(result));
    });
    server.Handle("GET", R"(/device/onboarding/([^/]+))", [state, &server](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        // Header names are compared without regard to case, so this reads the same header as
        // "customerID" at registration.
        const bool onboarded = state->Onboarded(request.pathGroups.at(0), CustomerHeader(request, "customerId"));
        json::Json result{{"isDeviceOnboarded", onboarded}, {"deviceId", nullptr}};
        // Takes the server's mutex while the state's is held. That works because the server
        // releases its own before it calls a handler.
        if (onboarded) result["deviceId"] = server.Device().deviceId;
        return Reply::Json(Reply::Envelope(result));
    });
    server.Handle("POST", "/fakecms/accept", [state](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        state->Accept();
        // The number of registered devices, those accepted earlier included.
        return Reply::Json(Reply::Envelope(static_cast<std::int32_t>(state->registrations.size())));
    });
    server.Handle("POST", "/customer/id-from-mask", [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        const auto found = state->customerCodes.find(
            TextMember(json::Json::parse(request.body, nullptr, false), "uniqueCustomerIdMask"));
        if (found == state->customerCodes.end()) return Reply::Error(404, "Customer not found");
        return Reply::Json(Reply::Envelope(json::Json{{"customerId", found->second}}));
    });
    server.Handle(
        "GET", "/deviceConfig",
        [state, &server](const RecordedRequest&) {
            std::lock_guard lock(state->mutex);
            // The configuration comes as a list with one entry, for the server's device.
            const json::Json entry{{"deviceId", server.Device().deviceId}, {"config", state->config}};
            return Reply::Json(Reply::Envelope(json::Json::array({entry})));
        },
        Access::Device);
    server.Handle(
        "GET", "/device/me",
        [state, &server](const RecordedRequest&) {
            // A copy of the server's device, taken before the state is locked; only the panels
            // come from this state.
            const FakeDevice known = server.Device();
            Device device;
            device.deviceId = known.deviceId;
            device.customerId = known.customerId;
            device.deviceGroupId = known.deviceGroupId;
            device.deviceName = known.deviceName;
            device.deviceOs = "WINDOWS";
            std::lock_guard lock(state->mutex);
            device.panels = state->panels;
            return Reply::Json(Reply::Envelope(device));
        },
        Access::Device);
    server.Handle(
        "PUT", "/device/set-local-server",
        [state](const RecordedRequest& request) {
            std::lock_guard lock(state->mutex);
            // A body without the address is recorded too, as an empty string, so the list has one
            // entry for each request that got here.
            state->localServers.push_back(TextMember(json::Json::parse(request.body, nullptr, false), "localServerIP"));
            return Reply::Json(Reply::Envelope(true));
        },
        Access::Device);
}

void DeviceEndpoints::SetServerTime(std::optional<std::int64_t> unixMilliseconds) {
    std::lock_guard lock(state_->mutex);
    state_->serverTime = unixMilliseconds;
}

void DeviceEndpoints::SetOnboarded(bool onboarded) {
    std::lock_guard lock(state_->mutex);
    state_->onboarded = onboarded;
}

void DeviceEndpoints::AddCustomerCode(const std::string& code, std::int32_t customerId) {
    std::lock_guard lock(state_->mutex);
    state_->customerCodes[code] = customerId;
}

void DeviceEndpoints::RefuseRegistration(int status, const std::string& message, std::optional<std::int32_t> code) {
    std::lock_guard lock(state_->mutex);
    // Without a code the status serves for both: 409 alone gives HTTP status 409 and envelope code
    // 409.
    state_->registrationRefusal = State::Refusal{status, message, code.value_or(status)};
}

void DeviceEndpoints::AllowRegistration() {
    std::lock_guard lock(state_->mutex);
    state_->registrationRefusal.reset();
}

void DeviceEndpoints::RequireAcceptance(Acceptance acceptance) {
    std::lock_guard lock(state_->mutex);
    // Devices that registered earlier are held to the conditions as well, with afterDelay counted
    // from their registration and not from this call.
    state_->acceptance = acceptance;
}

void DeviceEndpoints::AcceptRegistered() {
    std::lock_guard lock(state_->mutex);
    state_->Accept();
}

std::vector<Registration> DeviceEndpoints::Registrations() const {
    std::lock_guard lock(state_->mutex);
    std::vector<Registration> registrations;
    // In order of the identifiers, as the map keeps them, not in order of registration.
    for (const auto& [identifier, registered] : state_->registrations) registrations.push_back(registered.registration);
    return registrations;
}

void DeviceEndpoints::SetConfig(Config config) {
    std::lock_guard lock(state_->mutex);
    state_->config = std::move(config);
}

void DeviceEndpoints::SetPanels(std::vector<PanelModel> panels) {
    std::lock_guard lock(state_->mutex);
    state_->panels = std::move(panels);
}

std::vector<std::string> DeviceEndpoints::LocalServers() const {
    std::lock_guard lock(state_->mutex);
    return state_->localServers;
}

// Also the initial value of State::config, so "/deviceConfig" answers this until SetConfig
// replaces the whole of it.
Config DeviceEndpoints::SampleConfig() {
    Config config;
    config.logUploadStartTime = "02:00:00";
    config.planogramSyncStartTime = "01:00:00";
    config.planogramSyncIntervalInMinutes = 60;
    config.screenCaptureIntervalTime = 30;
    config.errorUpdateIntervalTime = 300;
    config.displayLogIntervalTime = 300;
    config.panelOnTime = "07:00:00";
    config.panelOffTime = "23:00:00";
    config.businessOnTime = "08:00:00";
    config.businessOffTime = "22:00:00";
    config.logUpdateIntervalTime = 60;
    config.touchScreenWebViewNoActionTimeoutInSeconds = 60;
    config.frequencyOfPanelStatusUpdate = 300;
    config.frequencyOfSnapshotsUpdate = 300;
    config.frequencyOfDataCollectionUpdate = 300;
    config.contentPlaybackSyncInterval = 300;
    config.enableProofOfPlaySnapshots = false;
    config.weekOffs = std::vector<std::optional<std::string>>{"Sun"};
    config.alwaysUseRabbitMqForOnPremise = false;
    config.twitterSDKConsumerKey = OutsideServiceEndpoints::TWITTER_CONSUMER_KEY;
    config.twitterSDKClientKey = OutsideServiceEndpoints::TWITTER_CLIENT_KEY;
    config.facebookKeyUpdateTimestamp = "2024-01-01 00:00:00";
    return config;
}

}  // namespace lumora::fakecms
