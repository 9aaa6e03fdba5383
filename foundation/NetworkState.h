#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/TextCase.h"

namespace lumora {

// How far the connection that carries internet traffic reaches.
enum class NetworkConnectivityLevel { None, LocalAccess, ConstrainedInternetAccess, InternetAccess };

// The connection that currently carries internet traffic.
struct ConnectionProfile {
    std::string ProfileName;
    NetworkConnectivityLevel Level = NetworkConnectivityLevel::None;
    // The id of the profile's network adapter; none when the profile has no adapter.
    std::optional<std::string> AdapterId;
};

// A wired connection's profile name contains "ethernet" in any letter case ("Ethernet 2").
inline bool IsWiredProfileName(std::string_view name) {
    return AsciiLowerCase(name).find("ethernet") != std::string::npos;
}

// One of the device's own addresses.
struct HostName {
    // The address as text, IPv4 or IPv6.
    std::string DisplayName;
    // The adapter the address belongs to; none when the address carries no adapter information.
    std::optional<std::string> AdapterId;
};

// The device's network as the system sees it at the moment of the call. Any thread may ask.
class NetworkState {
public:
    virtual ~NetworkState() = default;

    virtual std::optional<ConnectionProfile> InternetConnectionProfile() const = 0;
    // In the system's order.
    virtual std::vector<HostName> HostNames() const = 0;
};

// A network state with fixed answers.
class FixedNetworkState final : public NetworkState {
public:
    FixedNetworkState(std::optional<ConnectionProfile> profile, std::vector<HostName> hostNames)
        : profile_(std::move(profile)), hostNames_(std::move(hostNames)) {}

    std::optional<ConnectionProfile> InternetConnectionProfile() const override { return profile_; }
    std::vector<HostName> HostNames() const override { return hostNames_; }

private:
    std::optional<ConnectionProfile> profile_;
    std::vector<HostName> hostNames_;
};

}  // namespace lumora
