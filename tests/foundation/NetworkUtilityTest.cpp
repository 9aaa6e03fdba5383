/*
 * Tests network answers at three levels: the NetworkUtility calls over a substituted network
 * state, the profile derived from a snapshot of routes, interfaces and addresses, and the merging
 * of such a profile with a network service's answer. Most expectations sit in tables whose label
 * is printed when a row fails. The utility tests go through a shared log sink and a shared network
 * state, so they install their own and wait for the log before counting errors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/LogHelper.h"
#include "foundation/LogSink.h"
#include "foundation/NetworkServiceAnswer.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SystemNetworkState.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using Level = NetworkConnectivityLevel;

// Keeps the codes of reported device errors and drops plain log lines. The mutex lets a report
// arrive on another thread while the test reads the codes.
class DeviceErrorSink final : public LogSink {
public:
    void AddLog(const std::string&) override {}
    void AddDeviceError(const DeviceError& deviceError) override {
        std::lock_guard lock(mutex_);
        // A report without a code is kept as 0 instead of being skipped, so the number of reports
        // stays right.
        codes_.push_back(deviceError.errorCode.value_or(0));
    }
    std::vector<LogData> GetLog() override { return {}; }

    // Returns a copy made under the lock, so the caller can index it without holding the mutex.
    std::vector<int> Codes() {
        std::lock_guard lock(mutex_);
        return codes_;
    }

private:
    std::mutex mutex_;
    std::vector<int> codes_;
};

class NetworkUtilityTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the sink already exists although it is
    // declared further down.
    NetworkUtilityTest() { LogHelper::InstallSink(sink); }
    ~NetworkUtilityTest() override {
        // Waiting comes first so that entries still under way reach this test's sink and do not
        // spill into the next test.
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    // Without the wait, a count could be taken before a report that was just made has reached the
    // sink.
    std::vector<int> LoggedCodes() {
        LogHelper::WaitUntilIdle();
        return sink->Codes();
    }

    testing::TestAppContext context;
    std::shared_ptr<DeviceErrorSink> sink = std::make_shared<DeviceErrorSink>();
};

struct NetworkCase {
    const char* label;
    std::optional<ConnectionProfile> profile;
    std::vector<HostName> hostNames;
    bool network;
    bool internet;
    std::string ip;
    std::string profileName;
    // Total over the four calls made for one row, not per call.
    int loggedErrors;
};

TEST_F(NetworkUtilityTest, AnswersFollowTheProfileOfTheSystem) {
    // The order matters: eth0 has two addresses and the rows expect the first, fd00::2. The entry
    // without an adapter must not be picked even for a profile that has no adapter either, which
    // is why that row expects "NA".
    const std::vector<HostName> hosts = {
        {"fe80::1", std::nullopt}, {"10.0.0.7", "wlan0"}, {"fd00::2", "eth0"}, {"192.0.2.10", "eth0"}};
    // Each availability call that answers false for an existing profile logs one error:
    // LocalAccess fails only the internet question and gives 1, None fails both and gives 2. A
    // missing profile also answers false twice but logs nothing. Ethernet names come back
    // unchanged in any letter case, other names become "Wifi", even wwan0, and an empty name
    // becomes "NA".
    const std::vector<NetworkCase> cases = {
        {"no profile", std::nullopt, hosts, false, false, "NA", "NA", 0},
        {"local access", ConnectionProfile{"Ethernet", Level::LocalAccess, "eth0"}, hosts, true, false, "fd00::2",
         "Ethernet", 1},
        {"level none", ConnectionProfile{"Ethernet", Level::None, "eth0"}, hosts, false, false, "fd00::2", "Ethernet",
         2},
        {"second wired adapter", ConnectionProfile{"Ethernet 2", Level::InternetAccess, "eth0"}, hosts, true, true,
         "fd00::2", "Ethernet 2", 0},
        {"capitals", ConnectionProfile{"ETHERNET", Level::InternetAccess, "eth0"}, hosts, true, true, "fd00::2",
         "ETHERNET", 0},
        {"wireless network", ConnectionProfile{"Corner Cafe 5G", Level::ConstrainedInternetAccess, "wlan0"}, hosts,
         true, true, "10.0.0.7", "Wifi", 0},
        {"no adapter", ConnectionProfile{"", Level::InternetAccess, std::nullopt}, hosts, true, true, "NA", "NA", 0},
        {"no address on the adapter", ConnectionProfile{"wwan0", Level::InternetAccess, "wwan0"}, hosts, true, true,
         "NA", "Wifi", 0},
    };
    for (const NetworkCase& test : cases) {
        // Lives for one pass of the loop, so a row cannot see the state of the row before it.
        ScopedNetworkState state(std::make_shared<FixedNetworkState>(test.profile, test.hostNames));
        // The sink collects over all rows and is not cleared, so the errors of this row are the
        // ones after this mark.
        const auto before = LoggedCodes().size();
        EXPECT_EQ(NetworkUtility::IsNetworkAvailable(), test.network) << test.label;
        EXPECT_EQ(NetworkUtility::IsInternetAvailable(), test.internet) << test.label;
        EXPECT_EQ(NetworkUtility::GetIP(), test.ip) << test.label;
        EXPECT_EQ(NetworkUtility::GetNetworkProfileName(), test.profileName) << test.label;
        const auto codes = LoggedCodes();
        EXPECT_EQ(codes.size() - before, static_cast<std::size_t>(test.loggedErrors)) << test.label;
        for (std::size_t i = before; i < codes.size(); ++i)
            EXPECT_EQ(codes[i], static_cast<int>(DeviceErrorCodeType::INTERNET_NOT_AVAILABLE)) << test.label;
    }
}

// Throws from both reads, so that the address lookup meets a failure as well as the profile
// lookup.
class FailingNetworkState final : public NetworkState {
public:
    std::optional<ConnectionProfile> InternetConnectionProfile() const override {
        throw std::runtime_error("network service gone");
    }
    std::vector<HostName> HostNames() const override { throw std::runtime_error("network service gone"); }
};

// No exception may leave the utility. The answers are the same as for a system without a profile:
// false, false, "NA" and "NA".
TEST_F(NetworkUtilityTest, AnUnreadableStateGivesTheNeutralAnswers) {
    ScopedNetworkState state(std::make_shared<FailingNetworkState>());
    EXPECT_FALSE(NetworkUtility::IsNetworkAvailable());
    EXPECT_FALSE(NetworkUtility::IsInternetAvailable());
    EXPECT_EQ(NetworkUtility::GetIP(), "NA");
    EXPECT_EQ(NetworkUtility::GetNetworkProfileName(), "NA");
}

// Builds an interface that is not a loopback. The defaults describe a physical adapter that is up,
// so a row spells out only what differs.
NetworkInterfaceInfo Interface(const char* name, unsigned index, NetworkInterfaceKind kind, bool physical = true,
                               bool up = true) {
    return NetworkInterfaceInfo{name, index, up, false, kind, physical};
}

// Column line that opens the kernel's IPv4 route table. It holds no route, so a table made of this
// line alone counts as empty.
const char* IPV4_HEADER = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

std::string Ipv4Route(const char* interfaceName, const char* destination, const char* flags, int metric,
                      const char* mask) {
    return std::string(interfaceName) + "\t" + destination + "\t010200C0\t" + flags + "\t0\t0\t" +
           std::to_string(metric) + "\t" + mask + "\t0\t0\t0\n";
}

// Builds one row of the kernel's IPv6 route table, which has no column line, separates fields by
// blanks and puts the interface last. Addresses are in plain network order here, unlike IPv4. The
// prefix length and the metric are hexadecimal; the metric is fixed at 400, which is 1024.
std::string Ipv6Route(const char* destination, const char* prefix, const char* flags, const char* interfaceName) {
    return std::string(destination) + " " + prefix + " 00000000000000000000000000000000 00 " +
           "fd000000000000000000000000000001 00000400 00000001 00000000 " + flags + " " + interfaceName + "\n";
}

// The all-zero destination makes a default route only together with prefix length "00".
const char* ANY6 = "00000000000000000000000000000000";

struct FallbackCase {
    const char* label;
    NetworkSnapshot snapshot;
    // Empty when the snapshot must give no profile at all.
    std::optional<ConnectionProfile> expected;
};

TEST(SystemNetworkStateTest, ProfileComesFromTheBestDefaultRouteElseFromALiveInterface) {
    using Kind = NetworkInterfaceKind;
    // Written out field by field because Interface() cannot mark an interface as loopback.
    const NetworkInterfaceInfo loopback{"lo", 1, true, true, Kind::Other, false};
    // The order sets the numbers in the profile names: eth0 is the first physical wired adapter
    // and becomes "Ethernet", eth1 the second and becomes "Ethernet 2".
    const std::vector<NetworkInterfaceInfo> twoWired = {loopback, Interface("eth0", 2, Kind::Wired),
                                                        Interface("eth1", 3, Kind::Wired),
                                                        Interface("wlan0", 4, Kind::Wireless)};
    // eth0 has no address here, so without a usable default route the choice falls on eth1.
    const std::vector<InterfaceAddress> addresses = {{"lo", "127.0.0.1"}, {"eth1", "192.0.2.5"}, {"wlan0", "fd00::9"}};
    const std::string lanRoute = Ipv4Route("eth1", "000200C0", "0001", 0, "00FFFFFF");
    // Has the destination and prefix of a default route, but its flags carry the reject bit 0200
    // and lack the up bit 0001. Taking it for a real route would report internet access over lo.
    const std::string rejectOnLoopback = Ipv6Route(ANY6, "00", "00200200", "lo");

    // In the flags, 0001 means up and 0002 means gateway, so 0003 is a usable default route and
    // 0002 alone is one that is down. With metrics 600 on eth0 and 100 on eth1, eth1 wins. The
    // bridge br0 is not physical and gets no number of its own, so it is plain "Ethernet" even
    // beside eth0. A good route does not help when its interface is down.
    const std::vector<FallbackCase> cases = {
        {"IPv4 default route",
         {IPV4_HEADER + Ipv4Route("eth0", "00000000", "0003", 0, "00000000"), "", twoWired, addresses},
         ConnectionProfile{"Ethernet", Level::InternetAccess, "eth0"}},
        {"lowest metric wins, numbered by wired adapter",
         {IPV4_HEADER + Ipv4Route("eth0", "00000000", "0003", 600, "00000000") +
              Ipv4Route("eth1", "00000000", "0003", 100, "00000000"),
          "", twoWired, addresses},
         ConnectionProfile{"Ethernet 2", Level::InternetAccess, "eth1"}},
        {"IPv6-only default route on a wireless adapter",
         {IPV4_HEADER, rejectOnLoopback + Ipv6Route(ANY6, "00", "00000003", "wlan0"), twoWired, addresses},
         ConnectionProfile{"wlan0", Level::InternetAccess, "wlan0"}},
        {"default route that is down or rejected gives local access",
         {IPV4_HEADER + Ipv4Route("eth0", "00000000", "0002", 0, "00000000") + lanRoute, rejectOnLoopback, twoWired,
          addresses},
         ConnectionProfile{"Ethernet 2", Level::LocalAccess, "eth1"}},
        {"virtual wired interface",
         {IPV4_HEADER + Ipv4Route("br0", "00000000", "0003", 0, "00000000"),
          "",
          {loopback, Interface("eth0", 2, Kind::Wired), Interface("br0", 5, Kind::Wired, false)},
          addresses},
         ConnectionProfile{"Ethernet", Level::InternetAccess, "br0"}},
        {"route over an interface that is not up",
         {IPV4_HEADER + Ipv4Route("eth0", "00000000", "0003", 0, "00000000"),
          "",
          {loopback, Interface("eth0", 2, Kind::Wired, true, false)},
          addresses},
         std::nullopt},
        {"only loopback", {IPV4_HEADER, rejectOnLoopback, {loopback}, {{"lo", "127.0.0.1"}}}, std::nullopt},
        {"empty tables", {}, std::nullopt},
    };
    for (const FallbackCase& test : cases) {
        const auto profile = SystemNetworkState::ProfileOf(test.snapshot);
        // Must stop the test on a mismatch, since the lines below dereference both optionals.
        ASSERT_EQ(profile.has_value(), test.expected.has_value()) << test.label;
        if (!profile) continue;
        EXPECT_EQ(profile->ProfileName, test.expected->ProfileName) << test.label;
        EXPECT_EQ(profile->Level, test.expected->Level) << test.label;
        EXPECT_EQ(profile->AdapterId, test.expected->AdapterId) << test.label;
    }
}

// Runs against the real machine, so it checks only what holds on an ordinary Linux system with or
// without a connection.
TEST(SystemNetworkStateTest, ReadsTheLiveSystem) {
    const NetworkSnapshot snapshot = SystemNetworkState::ReadSystemSnapshot();
    const auto loopback = std::ranges::find(snapshot.Interfaces, std::string("lo"), &NetworkInterfaceInfo::Name);
    // Fatal because the iterator is dereferenced on the next line.
    ASSERT_NE(loopback, snapshot.Interfaces.end());
    EXPECT_TRUE(loopback->IsLoopback);
    EXPECT_TRUE(std::ranges::any_of(snapshot.Addresses, [](const InterfaceAddress& address) {
        return address.InterfaceName == "lo" && address.Address == "127.0.0.1";
    }));
    SystemNetworkState state;
    // A machine without a profile, or with one that names no adapter, passes. Otherwise the
    // adapter id must be the name of an interface in the snapshot.
    if (const auto profile = state.InternetConnectionProfile(); profile && profile->AdapterId) {
        EXPECT_NE(std::ranges::find(snapshot.Interfaces, *profile->AdapterId, &NetworkInterfaceInfo::Name),
                  snapshot.Interfaces.end());
    }
}

struct ServiceCase {
    const char* label;
    // Profile worked out without the service; empty when there is none.
    std::optional<ConnectionProfile> fallback;
    NetworkServiceAnswer answer;
    std::optional<ConnectionProfile> expected;
};

TEST(NetworkServiceAnswerTest, TheServiceDecidesLevelAndMediumTheFallbackTheAdapter) {
    using Reach = NetworkServiceAnswer::Reach;
    using Medium = NetworkServiceAnswer::Medium;
    const ConnectionProfile wired{"Ethernet", Level::InternetAccess, "eth0"};
    // An unknown reach leaves the fallback untouched, even if the service names a medium, while a
    // disconnected one removes the profile although the fallback claims internet access. Otherwise
    // the service sets the level, and a known medium sets the name: usb0 turns from "Ethernet"
    // into "Cellular". The adapter id can come only from the fallback, so it is empty in the last
    // row. The flag between reach and medium marks a captive portal and lowers an online answer to
    // constrained access.
    const std::vector<ServiceCase> cases = {
        {"unknown keeps the fallback", wired, {Reach::Unknown, false, Medium::WiFi}, wired},
        {"disconnected", wired, {Reach::Disconnected, false, Medium::Ethernet}, std::nullopt},
        {"site only",
         wired,
         {Reach::LocalOnly, false, Medium::Ethernet},
         ConnectionProfile{"Ethernet", Level::LocalAccess, "eth0"}},
        {"captive portal",
         wired,
         {Reach::Online, true, Medium::Unknown},
         ConnectionProfile{"Ethernet", Level::ConstrainedInternetAccess, "eth0"}},
        {"tethered phone looks wired to the kernel",
         ConnectionProfile{"Ethernet", Level::LocalAccess, "usb0"},
         {Reach::Online, false, Medium::Cellular},
         ConnectionProfile{"Cellular", Level::InternetAccess, "usb0"}},
        {"wired by the service",
         ConnectionProfile{"enx1", Level::LocalAccess, "enx1"},
         {Reach::Online, false, Medium::Ethernet},
         ConnectionProfile{"Ethernet", Level::InternetAccess, "enx1"}},
        {"online without a fallback profile",
         std::nullopt,
         {Reach::Online, false, Medium::WiFi},
         ConnectionProfile{"Wi-Fi", Level::InternetAccess, std::nullopt}},
    };
    for (const ServiceCase& test : cases) {
        const auto profile = CombineProfile(test.fallback, test.answer);
        ASSERT_EQ(profile.has_value(), test.expected.has_value()) << test.label;
        // Both sides are empty at this point, so there is nothing further to compare.
        if (!profile) continue;
        EXPECT_EQ(profile->ProfileName, test.expected->ProfileName) << test.label;
        EXPECT_EQ(profile->Level, test.expected->Level) << test.label;
        EXPECT_EQ(profile->AdapterId, test.expected->AdapterId) << test.label;
    }
}

}  // namespace
}  // namespace lumora
