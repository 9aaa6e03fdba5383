/*
 * Turns the kernel's view of the network interfaces into adapter records and picks from them the
 * addresses that identify the device. GetAdapters takes the records from an installed reader or
 * from the system, where the folder walk of ReadAdapters is joined by interface name with the IPv4
 * list of getifaddrs. ChooseMacInfo then splits the records into Ethernet and everything else and
 * prefers connected ones. The installed reader is the only shared state and is touched only under
 * its mutex.
 */
#include "server/AdaptersHelper.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <system_error>

#include "foundation/LogHelper.h"

namespace lumora::AdaptersHelper {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoAddress = "0.0.0.0";
constexpr const char* kNotAvailable = "NA";

// Hardware types of "/sys/class/net/<name>/type" (the kernel's ARPHRD values).
constexpr int kEtherType = 1;
constexpr int kIeee802Type = 6;
constexpr int kSlipType = 256;
constexpr int kPppType = 512;
constexpr int kLoopbackType = 772;
constexpr int kFddiType = 774;
constexpr int kTokenRingType = 800;

std::mutex readerMutex;
std::function<std::vector<AdapterInfo>()> installedReader;

// A file that cannot be opened or has no content gives an empty string, because getline then
// leaves line empty.
std::string ReadFirstLine(const fs::path& file) {
    std::ifstream stream(file);
    std::string line;
    std::getline(stream, line);
    return line;
}

// An empty or missing file leaves the fallback in place: extraction that finds no characters does
// not touch value.
int ReadNumber(const fs::path& file, int fallback) {
    int value = fallback;
    std::istringstream(ReadFirstLine(file)) >> value;
    return value;
}

// The error_code overload turns a failed lookup into false instead of an exception that would end
// the whole adapter walk.
bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool IsWireless(const fs::path& interfaceFolder) {
    return Exists(interfaceFolder / "wireless") || Exists(interfaceFolder / "phy80211");
}

// Wireless matters only for the Ethernet hardware type, which Wi-Fi interfaces report too. Naming
// those "Other/Unknown" is what later puts them on the Wi-Fi side of Choose.
std::string TypeName(int hardwareType, bool wireless) {
    switch (hardwareType) {
        case kEtherType:
            return wireless ? "Other/Unknown" : "Ethernet";
        case kIeee802Type:
        case kTokenRingType:
            return "Token Ring";
        case kFddiType:
            return "FDDI";
        case kPppType:
            return "PPP";
        case kSlipType:
            return "Slip";
        default:
            return "Other/Unknown";
    }
}

// "aa:bb:..." as "AA-BB-...", cut to the reported address length.
std::string MacText(const std::string& address, int addressLength) {
    // A single digit is padded to a pair: "a:1b:2c" with length 2 gives "0A-1B". Length 0 gives an
    // empty text, which MacOf later reports as "NA".
    std::string text;
    std::istringstream bytes(address);
    std::string byte;
    for (int count = 0; count < addressLength && std::getline(bytes, byte, ':'); ++count) {
        if (!text.empty()) text += '-';
        if (byte.size() == 1) text += '0';
        for (const char c : byte) text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The "driver" entry is a link, so canonical resolves it and the last part of the target is the
// driver's name. A failure gives an empty string, and ReadAdapters then uses the interface name.
std::string DriverName(const fs::path& interfaceFolder) {
    std::error_code error;
    const fs::path driver = fs::canonical(interfaceFolder / "device" / "driver", error);
    return error ? std::string() : driver.filename().string();
}

std::vector<InterfaceAddress> SystemIpv4Addresses() {
    std::vector<InterfaceAddress> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // Entries can come without an address, so the null test has to precede the look at the
        // family.
        if (entry->ifa_name == nullptr || entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
            addresses.emplace_back(entry->ifa_name, text);
    }
    ::freeifaddrs(list);
    return addresses;
}

std::vector<AdapterInfo> SystemAdapters() { return ReadAdapters("/sys/class/net", SystemIpv4Addresses()); }

bool IsEthernet(const AdapterInfo& adapter) {
    std::string type = adapter.Type;
    std::ranges::transform(type, type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type == "ethernet";
}

bool IsConnected(const AdapterInfo& adapter) { return !adapter.IPAddress.empty() && adapter.IPAddress != kNoAddress; }

// The first connected adapter of the kind, else the first of the kind.
const AdapterInfo* Choose(const std::vector<AdapterInfo>& adapters, bool ethernet) {
    // Remembers the first adapter of the kind as a fallback while the loop goes on looking for a
    // connected one. The returned pointer refers into the caller's vector and is valid only as
    // long as that is; null means no adapter of the kind.
    const AdapterInfo* first = nullptr;
    for (const AdapterInfo& adapter : adapters) {
        if (IsEthernet(adapter) != ethernet) continue;
        if (IsConnected(adapter)) return &adapter;
        if (first == nullptr) first = &adapter;
    }
    return first;
}

std::string MacOf(const AdapterInfo* adapter) {
    return adapter == nullptr || adapter->MAC.empty() ? kNotAvailable : adapter->MAC;
}

}  // namespace

std::vector<AdapterInfo> ReadAdapters(const fs::path& interfacesFolder,
                                      const std::vector<InterfaceAddress>& ipv4Addresses) {
    std::vector<std::pair<int, AdapterInfo>> indexed;
    std::error_code error;
    // Opening and stepping report through error instead of throwing. A failure ends the loop, is
    // logged below, and the adapters gathered so far are still returned.
    for (fs::directory_iterator entry(interfacesFolder, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path folder = entry->path();
        const int hardwareType = ReadNumber(folder / "type", 0);
        if (hardwareType == kLoopbackType || !Exists(folder / "device")) continue;

        AdapterInfo adapter;
        adapter.Name = folder.filename().string();
        adapter.Type = TypeName(hardwareType, IsWireless(folder));
        adapter.Description = DriverName(folder);
        if (adapter.Description.empty()) adapter.Description = adapter.Name;
        adapter.MAC = MacText(ReadFirstLine(folder / "address"), ReadNumber(folder / "addr_len", 0));
        // Finds the first pair with this name, so further addresses of the same interface are
        // ignored.
        const auto address = std::ranges::find(ipv4Addresses, adapter.Name, &InterfaceAddress::first);
        adapter.IPAddress = address == ipv4Addresses.end() ? kNoAddress : address->second;
        // An interface without a readable index gets the largest int and so sorts to the end.
        indexed.emplace_back(ReadNumber(folder / "ifindex", std::numeric_limits<int>::max()), std::move(adapter));
    }
    if (error)
        LogHelper::LogMessage("AdaptersHelper.ReadAdapters: " + interfacesFolder.string() + ": " + error.message());
    // The folder is listed in no particular order, and Choose takes the first match, so sorting by
    // index is what makes its choice repeatable.
    std::ranges::stable_sort(indexed, {}, &std::pair<int, AdapterInfo>::first);

    std::vector<AdapterInfo> adapters;
    for (auto& [index, adapter] : indexed) adapters.push_back(std::move(adapter));
    return adapters;
}

std::vector<AdapterInfo> GetAdapters() {
    std::function<std::vector<AdapterInfo>()> reader;
    {
        // Only the copy is made under the lock. The reader runs after its release, so it may take
        // long or install another reader without blocking on this mutex.
        std::lock_guard lock(readerMutex);
        reader = installedReader;
    }
    return reader ? reader() : SystemAdapters();
}

MacInfo ChooseMacInfo(const std::vector<AdapterInfo>& adapters) {
    const AdapterInfo* ethernet = Choose(adapters, true);
    const AdapterInfo* wifi = Choose(adapters, false);
    // Stays null when neither choice has an address, which gives "NA" for the connected one. With
    // an idle wired adapter and a connected Wi-Fi adapter, ConnectedMac equals WIFIMac while
    // EthernetMac still names the wired one.
    const AdapterInfo* connected = nullptr;
    if (wifi != nullptr && IsConnected(*wifi))
        connected = wifi;
    else if (ethernet != nullptr && IsConnected(*ethernet))
        connected = ethernet;
    return MacInfo{MacOf(connected), MacOf(ethernet), MacOf(wifi)};
}

MacInfo GetMacInfo() { return ChooseMacInfo(GetAdapters()); }

// Keeps the reader it replaces so that scopes can nest. They must end in reverse order of their
// creation, or an outer reader would be restored too early.
ScopedAdapterReader::ScopedAdapterReader(std::function<std::vector<AdapterInfo>()> reader) {
    std::lock_guard lock(readerMutex);
    previous_ = std::exchange(installedReader, std::move(reader));
}

ScopedAdapterReader::~ScopedAdapterReader() {
    std::lock_guard lock(readerMutex);
    installedReader = std::move(previous_);
}

}  // namespace lumora::AdaptersHelper
