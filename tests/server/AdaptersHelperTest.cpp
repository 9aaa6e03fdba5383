/*
 * A temporary folder takes the place of the system's network interface tree, so reading adapters
 * can be tested without real hardware. Interfaces are written as small files and folders,
 * ReadAdapters turns them and a list of addresses into adapter records, and ChooseMacInfo picks
 * the hardware addresses to report from those. The last test joins the steps by installing a
 * reader that GetMacInfo then uses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/LogHelper.h"
#include "server/AdaptersHelper.h"
#include "support/TempFolder.h"

namespace lumora {
namespace {

using AdaptersHelper::AdapterInfo;
using AdaptersHelper::MacInfo;

// A folder laid out as "/sys/class/net".
class InterfaceFolder {
public:
    // The tests fill this by position, so the order of the fields must not change without changing
    // every Add call.
    struct Interface {
        std::string name;
        int ifindex = 0;
        int type = 1;
        std::string address;
        int addressLength = 6;
        bool physical = true;
        bool wireless = false;
        std::string driver;
    };

    void Add(const Interface& interface) const {
        const auto folder = temp.Path() / interface.name;
        std::filesystem::create_directories(folder);
        Write(folder / "ifindex", std::to_string(interface.ifindex));
        Write(folder / "type", std::to_string(interface.type));
        Write(folder / "address", interface.address);
        Write(folder / "addr_len", std::to_string(interface.addressLength));
        // The presence of "device" is what marks an interface as physical; interfaces without it
        // are left out of the list.
        if (interface.physical) std::filesystem::create_directories(folder / "device");
        // This creates "device" as well, so naming a driver makes an interface physical whatever
        // the flag says.
        if (!interface.driver.empty())
            std::filesystem::create_directories(folder / "device" / "driver_real" / interface.driver);
        // The driver is known by the name of the folder the link points to, so the target is
        // created first under that name. Without a link the description falls back to the
        // interface name, as for ib0.
        if (!interface.driver.empty())
            std::filesystem::create_directory_symlink(folder / "device" / "driver_real" / interface.driver,
                                                      folder / "device" / "driver");
        if (interface.wireless) std::filesystem::create_directories(folder / "wireless");
    }

    const std::filesystem::path& Path() const { return temp.Path(); }

private:
    // Ends each value with a newline, as the real tree does, so the reader has to strip it before
    // using the text.
    static void Write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file) << text << "\n";
    }

    testing::TempFolder temp;
};

class AdaptersHelperTest : public ::testing::Test {
protected:
    // Waits for pending log work before the members are destroyed, so none of it runs on into the
    // next test.
    ~AdaptersHelperTest() override { LogHelper::WaitUntilIdle(); }
    InterfaceFolder interfaces;
};

// Five interfaces go in out of order. lo and docker0 have no "device" and drop out, lo even though
// it has an address; the others come back by index 2, 3 and 5.
TEST_F(AdaptersHelperTest, ListsPhysicalInterfacesInIndexOrderWithTheirFirstIpv4Address) {
    interfaces.Add({"wlp2s0", 3, 1, "a4:5e:60:0b:1c:2d", 6, true, true, "iwlwifi"});
    interfaces.Add({"lo", 1, 772, "00:00:00:00:00:00", 6, false, false, ""});
    interfaces.Add({"enp3s0", 2, 1, "00:1a:2b:3c:4d:5e", 6, true, false, "e1000e"});
    interfaces.Add({"docker0", 4, 1, "02:42:ac:11:00:01", 6, false, false, ""});
    interfaces.Add({"ib0", 5, 32, "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:fb:91", 20, true, false, ""});

    const auto adapters = AdaptersHelper::ReadAdapters(
        interfaces.Path(), {{"lo", "127.0.0.1"}, {"wlp2s0", "192.168.1.20"}, {"wlp2s0", "10.0.0.5"}});

    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[0].Name, "enp3s0");
    EXPECT_EQ(adapters[0].Type, "Ethernet");
    EXPECT_EQ(adapters[0].Description, "e1000e");
    EXPECT_EQ(adapters[0].MAC, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(adapters[0].IPAddress, "0.0.0.0");
    EXPECT_EQ(adapters[1].Name, "wlp2s0");
    // It has the same hardware type 1 as enp3s0; the "wireless" folder is what keeps it from being
    // called Ethernet.
    EXPECT_EQ(adapters[1].Type, "Other/Unknown");
    EXPECT_EQ(adapters[1].IPAddress, "192.168.1.20");
    EXPECT_EQ(adapters[2].Type, "Other/Unknown");
    EXPECT_EQ(adapters[2].Description, "ib0");
    EXPECT_EQ(adapters[2].MAC, "80-00-02-08-FE-80-00-00-00-00-00-00-00-02-C9-03-00-0A-FB-91");
}

// The reported length rules the address text: length 0 gives an empty text, and the seven bytes of
// fddi0 are cut to six. A byte written with one digit, as in tr0, is padded to two.
TEST_F(AdaptersHelperTest, AddressTextFollowsTheReportedLengthAndTypesFollowTheHardwareType) {
    interfaces.Add({"ppp0", 1, 512, "", 0, true, false, ""});
    interfaces.Add({"tr0", 2, 800, "0:1a:2b:3c:4d:5e", 6, true, false, ""});
    interfaces.Add({"sl0", 3, 256, "", 0, true, false, ""});
    interfaces.Add({"fddi0", 4, 774, "00:1a:2b:3c:4d:5e:ff", 6, true, false, ""});

    const auto adapters = AdaptersHelper::ReadAdapters(interfaces.Path(), {});

    ASSERT_EQ(adapters.size(), 4u);
    EXPECT_EQ(adapters[0].Type, "PPP");
    EXPECT_EQ(adapters[0].MAC, "");
    EXPECT_EQ(adapters[1].Type, "Token Ring");
    EXPECT_EQ(adapters[1].MAC, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(adapters[2].Type, "Slip");
    EXPECT_EQ(adapters[3].Type, "FDDI");
    EXPECT_EQ(adapters[3].MAC, "00-1A-2B-3C-4D-5E");
}

// A folder that can't be found counts as having no interfaces and is no error. With nothing to
// choose from, each field gets the text "NA" and not an empty string.
TEST_F(AdaptersHelperTest, MissingFolderGivesNoAdaptersAndNaEverywhere) {
    const auto adapters = AdaptersHelper::ReadAdapters(interfaces.Path() / "missing", {});
    EXPECT_TRUE(adapters.empty());
    const MacInfo mac = AdaptersHelper::ChooseMacInfo(adapters);
    EXPECT_EQ(mac.ConnectedMac, "NA");
    EXPECT_EQ(mac.EthernetMac, "NA");
    EXPECT_EQ(mac.WIFIMac, "NA");
}

AdapterInfo Adapter(std::string type, std::string mac, std::string ip = "0.0.0.0") {
    return AdapterInfo{std::move(type), "driver", "name", std::move(mac), std::move(ip)};
}

// Expected values stand in the order connected, Ethernet, Wi-Fi. Within a kind a connected adapter
// beats an earlier disconnected one, and a disconnected one still fills its own field but never
// the connected one.
TEST_F(AdaptersHelperTest, ChoosesConnectedAdaptersFirstAndPrefersWifiAsTheConnectedOne) {
    struct Case {
        const char* name;
        std::vector<AdapterInfo> adapters;
        MacInfo expected;
    };
    // In the third case W2 is of type PPP and still fills the Wi-Fi field, so that field takes in
    // adapters that are not Ethernet. In the last case the adapter is connected, but its empty
    // hardware address rules it out for every field.
    const std::vector<Case> cases{
        {"both connected: Wi-Fi is the connected one",
         {Adapter("Ethernet", "E1", "10.0.0.2"), Adapter("Other/Unknown", "W1", "10.0.0.3")},
         {"W1", "E1", "W1"}},
        {"only a disconnected Ethernet adapter", {Adapter("Ethernet", "E1")}, {"NA", "E1", "NA"}},
        {"the connected one of each kind wins over an earlier disconnected one",
         {Adapter("ethernet", "E1"), Adapter("Ethernet", "E2", "10.0.0.2"), Adapter("Other/Unknown", "W1"),
          Adapter("PPP", "W2", "10.0.0.9")},
         {"W2", "E2", "W2"}},
        {"a disconnected Wi-Fi adapter leaves the connected Ethernet one",
         {Adapter("Other/Unknown", "W1"), Adapter("Ethernet", "E1", "10.0.0.2")},
         {"E1", "E1", "W1"}},
        {"an adapter without address bytes counts as none", {Adapter("Ethernet", "", "10.0.0.2")}, {"NA", "NA", "NA"}},
    };
    for (const Case& c : cases) {
        const MacInfo mac = AdaptersHelper::ChooseMacInfo(c.adapters);
        EXPECT_EQ(mac.ConnectedMac, c.expected.ConnectedMac) << c.name;
        EXPECT_EQ(mac.EthernetMac, c.expected.EthernetMac) << c.name;
        EXPECT_EQ(mac.WIFIMac, c.expected.WIFIMac) << c.name;
    }
}

TEST_F(AdaptersHelperTest, InstalledReaderFeedsGetMacInfo) {
    interfaces.Add({"eth0", 2, 1, "00:1a:2b:3c:4d:5e", 6, true, false, ""});
    // GetMacInfo takes no arguments, so the installed reader is its only way to the test folder.
    // It must be a named variable: a temporary would be gone before the call. The callback points
    // to this test, which outlives it.
    AdaptersHelper::ScopedAdapterReader reader([this] {
        return AdaptersHelper::ReadAdapters(interfaces.Path(), {{"eth0", "10.1.2.3"}});
    });

    const MacInfo mac = AdaptersHelper::GetMacInfo();

    EXPECT_EQ(mac.EthernetMac, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(mac.ConnectedMac, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(mac.WIFIMac, "NA");
}

}  // namespace
}  // namespace lumora
