#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/NetworkState.h"

namespace lumora {

enum class NetworkInterfaceKind { Wired, Wireless, Other };

struct NetworkInterfaceInfo {
    std::string Name;
    unsigned Index = 0;
    // Administratively up and with a carrier.
    bool IsUp = false;
    bool IsLoopback = false;
    NetworkInterfaceKind Kind = NetworkInterfaceKind::Other;
    // Backed by a device of its own (not a bridge, tunnel or other virtual interface).
    bool IsPhysical = false;
};

struct InterfaceAddress {
    std::string InterfaceName;
    std::string Address;
};

// What the fallback reads of the system: the routing tables as the kernel lists them, the
// interfaces in index order and their addresses in the system's order.
struct NetworkSnapshot {
    std::string Ipv4Routes;
    std::string Ipv6Routes;
    std::vector<NetworkInterfaceInfo> Interfaces;
    std::vector<InterfaceAddress> Addresses;
};

// The network state from the routing tables (/proc/net/route, /proc/net/ipv6_route) and the
// interfaces (getifaddrs, /sys/class/net), for systems whose network service does not answer.
// The profile is the interface of the best default route, with internet access; without a default
// route, the first interface that is up and has an address, with local access only. A wired
// interface is named "Ethernet", "Ethernet 2", ... in the order of the device's wired adapters;
// any other keeps its interface name. The adapter id is the interface name.
class SystemNetworkState final : public NetworkState {
public:
    SystemNetworkState();
    explicit SystemNetworkState(std::function<NetworkSnapshot()> source);

    std::optional<ConnectionProfile> InternetConnectionProfile() const override;
    std::vector<HostName> HostNames() const override;

    static NetworkSnapshot ReadSystemSnapshot();
    static std::optional<ConnectionProfile> ProfileOf(const NetworkSnapshot& snapshot);

private:
    std::function<NetworkSnapshot()> source_;
};

}  // namespace lumora
