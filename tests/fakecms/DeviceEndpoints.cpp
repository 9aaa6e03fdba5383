#include "fakecms/DeviceEndpoints.h"

#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace lumora::fakecms {

struct DeviceEndpoints::State {
    mutable std::mutex mutex;
    std::optional<std::int64_t> serverTime;
    bool onboarded = true;
    std::map<std::string, std::int32_t> customerCodes;
    std::optional<std::pair<int, std::string>> registrationRefusal;
    Config config = SampleConfig();
    std::vector<PanelModel> panels;
    std::vector<std::string> localServers;
    std::int32_t nextUnregisteredId = 501;
};

namespace {

std::int64_t RealUnixMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string TextMember(const json::Json& body, const char* key) {
    return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

}  // namespace

DeviceEndpoints::DeviceEndpoints(FakeCmsServer& server) : state_(std::make_shared<State>()) {
    const std::shared_ptr<State> state = state_;
    server.Handle("GET", "/time", [state](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        return Reply::Json(
            Reply::Envelope(json::Json{{"currentTime", state->serverTime.value_or(RealUnixMilliseconds())}}));
    });
    server.Handle("POST", "/unregistered-device", [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        if (state->registrationRefusal) {
            const auto& [status, message] = *state->registrationRefusal;
            return Reply::Json(Reply::Envelope(nullptr, status, message), status);
        }
        const json::Json body = json::Json::parse(request.body, nullptr, false);
        json::Json result{{"unregisteredDeviceId", state->nextUnregisteredId++},
                          {"clientGeneratedDeviceIdentifier", TextMember(body, "clientGeneratedDeviceIdentifier")},
                          {"deviceWifiMacAddress", TextMember(body, "deviceWifiMacAddress")},
                          {"deviceEthernetMacAddress", TextMember(body, "deviceEthernetMacAddress")},
                          {"deviceOs", TextMember(body, "deviceOs")}};
        return Reply::Json(Reply::Envelope(result));
    });
    server.Handle("GET", R"(/device/onboarding/([^/]+))", [state, &server](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        json::Json result{{"isDeviceOnboarded", state->onboarded}, {"deviceId", nullptr}};
        if (state->onboarded) result["deviceId"] = server.Device().deviceId;
        return Reply::Json(Reply::Envelope(result));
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
            const json::Json entry{{"deviceId", server.Device().deviceId}, {"config", state->config}};
            return Reply::Json(Reply::Envelope(json::Json::array({entry})));
        },
        Access::Device);
    server.Handle(
        "GET", "/device/me",
        [state, &server](const RecordedRequest&) {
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

void DeviceEndpoints::RefuseRegistration(int status, const std::string& message) {
    std::lock_guard lock(state_->mutex);
    state_->registrationRefusal = std::make_pair(status, message);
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
    return config;
}

}  // namespace lumora::fakecms
