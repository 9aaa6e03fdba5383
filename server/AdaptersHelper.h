#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The device's hardware identity: the physical (MAC) addresses of its network adapters.
namespace lumora::AdaptersHelper {

// One network adapter.
struct AdapterInfo {
    // "Ethernet", "Token Ring", "FDDI", "PPP", "Slip" or "Other/Unknown" (Wi-Fi adapters included).
    std::string Type;
    // The adapter's driver, or its name when the system names none.
    std::string Description;
    // The interface name ("enp3s0").
    std::string Name;
    // The hardware address bytes as upper-case hexadecimal pairs joined by "-"; empty without bytes.
    std::string MAC;
    // The first IPv4 address, dotted; "0.0.0.0" when it has none.
    std::string IPAddress;
};

// The addresses the device is known by; "NA" where no adapter qualifies.
struct MacInfo {
    std::string ConnectedMac = "NA";
    std::string EthernetMac = "NA";
    std::string WIFIMac = "NA";
};

// An IPv4 address of an interface: interface name and dotted address.
using InterfaceAddress = std::pair<std::string, std::string>;

// The adapters of a folder laid out as "/sys/class/net", in interface-index order, with the first of
// their ipv4Addresses. Loopback and virtual interfaces (those without a "device" entry) are left out.
// An unreadable folder gives the empty list.
std::vector<AdapterInfo> ReadAdapters(const std::filesystem::path& interfacesFolder,
                                      const std::vector<InterfaceAddress>& ipv4Addresses);

// The system's adapters ("/sys/class/net" and the addresses of getifaddrs), or those of the reader
// installed by ScopedAdapterReader.
std::vector<AdapterInfo> GetAdapters();

// Ethernet: the first connected Ethernet adapter, else the first Ethernet adapter. Wi-Fi: the same
// among the adapters of any other type. Connected: the connected Wi-Fi adapter, else the connected
// Ethernet adapter. Connected means an IPv4 address other than "0.0.0.0".
MacInfo ChooseMacInfo(const std::vector<AdapterInfo>& adapters);

// ChooseMacInfo of GetAdapters.
MacInfo GetMacInfo();

// Makes GetAdapters answer from reader for a scope.
class ScopedAdapterReader {
public:
    explicit ScopedAdapterReader(std::function<std::vector<AdapterInfo>()> reader);
    ~ScopedAdapterReader();
    ScopedAdapterReader(const ScopedAdapterReader&) = delete;
    ScopedAdapterReader& operator=(const ScopedAdapterReader&) = delete;

private:
    std::function<std::vector<AdapterInfo>()> previous_;
};

}  // namespace lumora::AdaptersHelper
