/*
 * Answers network questions in two steps: the source function delivers a snapshot of routes,
 * interfaces and addresses, and ProfileOf decides from that snapshot alone. Nothing is cached, so
 * each query takes a fresh snapshot. The best IPv4 default route is tried first, then the best
 * IPv6 one, and only when neither leads to a usable interface does one with an address count as
 * local access.
 */
#include "foundation/SystemNetworkState.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace lumora {

namespace {

constexpr unsigned long ROUTE_UP = 0x0001;
constexpr unsigned long ROUTE_REJECT = 0x0200;
constexpr int ETHERNET_HARDWARE_TYPE = 1;

struct DefaultRoute {
    std::string InterfaceName;
    unsigned long Metric = std::numeric_limits<unsigned long>::max();
};

// A reject route can be marked up as well, yet it refuses packets, so both bits matter: 0x0003
// passes, 0x0201 does not.
bool IsUsable(unsigned long flags) { return (flags & ROUTE_UP) != 0 && (flags & ROUTE_REJECT) == 0; }

// Only a strictly lower metric replaces the kept route, so of two equal ones the first listed
// stays. Metrics 600, 100, 100 keep the second.
void KeepBetter(std::optional<DefaultRoute>& best, std::string interfaceName, unsigned long metric) {
    if (!best || metric < best->Metric) best = DefaultRoute{std::move(interfaceName), metric};
}

// /proc/net/route: Iface Destination Gateway Flags RefCnt Use Metric Mask ..., hexadecimal
// addresses, a header line first.
std::optional<DefaultRoute> BestIpv4DefaultRoute(const std::string& table) {
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    std::optional<DefaultRoute> best;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string interfaceName, destination, gateway, mask;
        unsigned long flags = 0, referenceCount = 0, use = 0, metric = 0;
        // Flags are hexadecimal but the counters and the metric are decimal, so the stream's base
        // is switched on and back. Left in hexadecimal, a metric of 100 would be read as 256.
        fields >> interfaceName >> destination >> gateway >> std::hex >> flags >> std::dec >> referenceCount >> use >>
            metric >> mask;
        if (!fields || destination != "00000000" || mask != "00000000" || !IsUsable(flags)) continue;
        KeepBetter(best, interfaceName, metric);
    }
    return best;
}

// /proc/net/ipv6_route: destination, prefix length, source, prefix length, next hop, metric,
// reference count, use, flags, interface; numbers in hexadecimal.
std::optional<DefaultRoute> BestIpv6DefaultRoute(const std::string& table) {
    // An IPv6 address is listed as 32 hexadecimal digits without colons, so the default
    // destination is 32 zeros.
    static const std::string anyAddress(32, '0');
    std::istringstream lines(table);
    std::string line;
    std::optional<DefaultRoute> best;
    // This table has no header line, so its first line is already a route.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string destination, prefixLength, source, sourcePrefixLength, nextHop, interfaceName;
        unsigned long metric = 0, referenceCount = 0, use = 0, flags = 0;
        // Here the metric is hexadecimal as well, so the base is not switched back: "00000400" is
        // 1024.
        fields >> destination >> prefixLength >> source >> sourcePrefixLength >> nextHop >> std::hex >> metric >>
            referenceCount >> use >> flags >> interfaceName;
        if (!fields || destination != anyAddress || prefixLength != "00" || !IsUsable(flags)) continue;
        KeepBetter(best, interfaceName, metric);
    }
    return best;
}

// The result points into snapshot.Interfaces, so it is valid only while the snapshot lives and
// that vector is unchanged. Null means that no interface has the name.
const NetworkInterfaceInfo* FindInterface(const NetworkSnapshot& snapshot, const std::string& name) {
    const auto found = std::ranges::find(snapshot.Interfaces, name, &NetworkInterfaceInfo::Name);
    return found == snapshot.Interfaces.end() ? nullptr : &*found;
}

bool HasAddress(const NetworkSnapshot& snapshot, const std::string& interfaceName) {
    return std::ranges::any_of(snapshot.Addresses,
                               [&](const InterfaceAddress& a) { return a.InterfaceName == interfaceName; });
}

bool IsCandidate(const NetworkInterfaceInfo* info) { return info != nullptr && info->IsUp && !info->IsLoopback; }

// The number comes from counting the physical wired interfaces that stand before this one, so it
// depends on the index order of the list. With eth0, wlan0 and eth1, eth1 has one wired adapter
// before it and becomes "Ethernet 2".
std::string ProfileNameOf(const NetworkSnapshot& snapshot, const NetworkInterfaceInfo& info) {
    if (info.Kind != NetworkInterfaceKind::Wired) return info.Name;
    if (!info.IsPhysical) return "Ethernet";
    int position = 0;
    for (const NetworkInterfaceInfo& other : snapshot.Interfaces) {
        if (other.Name == info.Name) break;
        if (other.Kind == NetworkInterfaceKind::Wired && other.IsPhysical && !other.IsLoopback) ++position;
    }
    return position == 0 ? "Ethernet" : "Ethernet " + std::to_string(position + 1);
}

ConnectionProfile MakeProfile(const NetworkSnapshot& snapshot, const NetworkInterfaceInfo& info,
                              NetworkConnectivityLevel level) {
    return ConnectionProfile{ProfileNameOf(snapshot, info), level, info.Name};
}

// A file that cannot be opened gives empty text, the same as an empty file; the table parsers then
// find no route.
std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

NetworkInterfaceInfo DescribeInterface(const std::string& name, unsigned flags) {
    const std::filesystem::path device = std::filesystem::path("/sys/class/net") / name;
    // Passing an error code keeps exists from throwing; a path that cannot be examined counts as
    // absent.
    std::error_code error;
    NetworkInterfaceInfo info;
    info.Name = name;
    info.Index = ::if_nametoindex(name.c_str());
    info.IsUp = (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0;
    info.IsLoopback = (flags & IFF_LOOPBACK) != 0;
    info.IsPhysical = std::filesystem::exists(device / "device", error);
    const bool wireless =
        std::filesystem::exists(device / "wireless", error) || std::filesystem::exists(device / "phy80211", error);
    int hardwareType = 0;
    // The type stays 0 when the file is missing or holds no number, and the kind then stays Other
    // unless the interface is wireless.
    std::istringstream(ReadWholeFile(device / "type")) >> hardwareType;
    // Wireless is tested first because Wi-Fi adapters usually report the Ethernet hardware type
    // too and would otherwise count as wired.
    if (wireless) {
        info.Kind = NetworkInterfaceKind::Wireless;
    } else if (hardwareType == ETHERNET_HARDWARE_TYPE && !info.IsLoopback) {
        info.Kind = NetworkInterfaceKind::Wired;
    }
    return info;
}

// The address must be of family AF_INET or AF_INET6: everything that is not AF_INET is read as an
// IPv6 structure. ReadSystemSnapshot filters the families before it calls this.
std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = address->sa_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return ::inet_ntop(address->sa_family, raw, text, sizeof text) != nullptr ? text : "";
}

}  // namespace

SystemNetworkState::SystemNetworkState() : SystemNetworkState(&SystemNetworkState::ReadSystemSnapshot) {}

SystemNetworkState::SystemNetworkState(std::function<NetworkSnapshot()> source) : source_(std::move(source)) {}

std::optional<ConnectionProfile> SystemNetworkState::InternetConnectionProfile() const { return ProfileOf(source_()); }

std::vector<HostName> SystemNetworkState::HostNames() const {
    std::vector<HostName> hostNames;
    // The loop binds to a member of the temporary snapshot, which keeps the whole snapshot alive
    // until the loop ends.
    for (const InterfaceAddress& address : source_().Addresses)
        hostNames.push_back(HostName{address.Address, address.InterfaceName});
    return hostNames;
}

std::optional<ConnectionProfile> SystemNetworkState::ProfileOf(const NetworkSnapshot& snapshot) {
    // The order of the families outranks the metric: an IPv4 route with metric 600 is taken before
    // an IPv6 route with metric 100. Metrics are compared within one table only.
    for (const auto& route : {BestIpv4DefaultRoute(snapshot.Ipv4Routes), BestIpv6DefaultRoute(snapshot.Ipv6Routes)}) {
        if (!route) continue;
        const NetworkInterfaceInfo* info = FindInterface(snapshot, route->InterfaceName);
        if (IsCandidate(info)) return MakeProfile(snapshot, *info, NetworkConnectivityLevel::InternetAccess);
    }
    for (const NetworkInterfaceInfo& info : snapshot.Interfaces)
        if (IsCandidate(&info) && HasAddress(snapshot, info.Name))
            return MakeProfile(snapshot, info, NetworkConnectivityLevel::LocalAccess);
    return std::nullopt;
}

NetworkSnapshot SystemNetworkState::ReadSystemSnapshot() {
    NetworkSnapshot snapshot;
    snapshot.Ipv4Routes = ReadWholeFile("/proc/net/route");
    snapshot.Ipv6Routes = ReadWholeFile("/proc/net/ipv6_route");
    ifaddrs* list = nullptr;
    // On failure the snapshot carries the routes but no interfaces, and ProfileOf then finds no
    // profile.
    if (::getifaddrs(&list) != 0) return snapshot;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const std::string name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        if (name.empty()) continue;
        // getifaddrs gives one entry per address, so an interface with several addresses appears
        // repeatedly; it is described once, from its first entry.
        if (FindInterface(snapshot, name) == nullptr)
            snapshot.Interfaces.push_back(DescribeInterface(name, entry->ifa_flags));
        const sockaddr* address = entry->ifa_addr;
        // Entries without an IP address are skipped only after their interface was recorded, so an
        // interface that has no address is still listed.
        if (address == nullptr || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) continue;
        if (std::string text = AddressText(address); !text.empty())
            snapshot.Addresses.push_back(InterfaceAddress{name, std::move(text)});
    }
    ::freeifaddrs(list);
    // ProfileNameOf numbers adapters by this order and ProfileOf takes the first match in it, so
    // the sort keeps both independent of the order in which getifaddrs lists the entries.
    std::ranges::sort(snapshot.Interfaces, {}, &NetworkInterfaceInfo::Index);
    return snapshot;
}

}  // namespace lumora
