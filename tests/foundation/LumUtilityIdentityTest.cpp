/*
 * Checks how the player's identity, onboarding state, device record and versions come out of
 * stored settings and files. Settings live in two forms that the tests tell apart: flat local
 * storage values, and composites reached through AddSetting and ReadSetting. The functions under
 * test take no context, so they work on the one installed at the time; the fixture supplies it and
 * Restart puts another in its place. The order of calls matters in several tests, because some
 * getters move or create stored values as they read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "foundation/SystemIdentification.h"
#include "support/TempFolder.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The fixed name is what the display name checks build on, as in "Lobby(31)". A group of nullopt
// makes a device that belongs to none.
Device DeviceInGroup(std::optional<std::int32_t> group) {
    Device device;
    device.deviceName = "Lobby";
    device.deviceGroupId = group;
    return device;
}

class LumUtilityIdentityTest : public ::testing::Test {
protected:
    // Logging jobs read the context, so they end before it goes.
    ~LumUtilityIdentityTest() override { LogHelper::WaitUntilIdle(); }

    // A second context on the same folders: what the next start of the player sees.
    void Restart(const fs::path& assetsFolder = {}) {
        // Both contexts share one root, so the new one finds what the old one stored. Only the
        // assets folder can be redirected.
        auto paths = platform::AppPaths::UnderRoot(context.Root());
        if (!assetsFolder.empty()) paths.assetsFolder = assetsFolder;
        // The configuration is empty, so nothing but the stored data can influence the results.
        restarted = std::make_shared<platform::AppContext>(
            paths, platform::Configuration(std::map<std::string, std::string>{}));
        platform::AppContext::Install(restarted);
    }

    testing::TestAppContext context;
    // Null until Restart has run. It is declared after the first context, so the fixture lets go
    // of it first.
    std::shared_ptr<platform::AppContext> restarted;
};

TEST_F(LumUtilityIdentityTest, DeviceIdentifierIsCreatedOnceAndSurvivesRestartAndReset) {
    // The check for a rederived identifier needs a machine id, so without one the test is skipped,
    // not failed.
    if (SystemIdentification::SystemIdForPublisher().empty()) GTEST_SKIP() << "the system gives no machine id";
    const std::string identifier = LumUtility::GetDeviceIdentifier();
    // 32 uppercase hexadecimal digits, which is 16 bytes at two digits each. The size is asserted
    // so that the later comparisons have a full identifier to work with.
    ASSERT_EQ(identifier.size(), 32u);
    EXPECT_EQ(identifier.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(platform::ToText(SettingsHelper::ReadSetting("4DeviceIdentifier", false)), identifier);

    Restart();
    EXPECT_EQ(LumUtility::GetDeviceIdentifier(), identifier);
    LumUtility::ClearAppDataAndSettings(false);
    EXPECT_EQ(platform::ToText(SettingsHelper::ReadSetting("4DeviceIdentifier", false)), identifier);
    // Even a lost store derives the same identifier again.
    context.Context().Settings().RemoveAllExcept({});
    // The store is emptied through both contexts, so that neither still holds the identifier and
    // it has to be derived anew.
    restarted->Settings().RemoveAllExcept({});
    EXPECT_EQ(LumUtility::GetDeviceIdentifier(), identifier);

    // A stored value wins over the derived one and is returned as it stands, even when it does not
    // look like an identifier.
    SettingsHelper::AddSetting("4DeviceIdentifier", std::string("STORED-ID"), false);
    EXPECT_EQ(LumUtility::GetDeviceIdentifier(), "STORED-ID");
}

TEST_F(LumUtilityIdentityTest, AnOlderStoreHandsItsServerIdToTheFlatSetting) {
    // The older layout: the server id sits in the composite instead of under the flat key of the
    // same name.
    SettingsHelper::AddSetting("5DeviceIdentifierSeverGenerated", std::int32_t{42}, false);
    SettingsHelper::SaveLocalStorageValue("SeverDeviceAuthToken", std::string());
    // This query does the moving, so it has to come before the next two checks: they find the id
    // gone from the composite and 42 given as the server id.
    EXPECT_FALSE(LumUtility::HasPendingDeviceId());
    EXPECT_EQ(SettingsHelper::ReadSetting("5DeviceIdentifierSeverGenerated", false), std::nullopt);
    EXPECT_EQ(LumUtility::GetServerDeviceId(), 42);
    EXPECT_FALSE(LumUtility::IsOnboardingNeeded());

    SettingsHelper::SaveLocalStorageValue("5DeviceIdentifierSeverGenerated", std::string(""));
    EXPECT_TRUE(LumUtility::HasPendingDeviceId());
    EXPECT_TRUE(LumUtility::IsOnboardingNeeded());
    // Puts the id back, so that the missing token key alone accounts for onboarding being needed
    // again.
    SettingsHelper::SaveLocalStorageValue("5DeviceIdentifierSeverGenerated", std::int32_t{42});
    SettingsHelper::RemoveLocalStorageKey("SeverDeviceAuthToken");
    EXPECT_TRUE(LumUtility::IsOnboardingNeeded());
}

TEST_F(LumUtilityIdentityTest, AccessorsOfAFreshStoreAreNeutral) {
    // On a fresh store, texts are empty and ids are 0, yet the device counts as active and as
    // still to be onboarded.
    EXPECT_EQ(LumUtility::GetBaseURL(), "");
    EXPECT_EQ(LumUtility::GetAuthToken(), "");
    EXPECT_EQ(LumUtility::GetCustomerID(), 0);
    EXPECT_EQ(LumUtility::GetServerDeviceId(), 0);
    EXPECT_TRUE(LumUtility::HasPendingDeviceId());
    EXPECT_TRUE(LumUtility::IsOnboardingNeeded());
    EXPECT_TRUE(LumUtility::IsDeviceActive());
    EXPECT_FALSE(LumUtility::IsRabbitMQOnly());
    EXPECT_TRUE(LumUtility::IsNewOnBoarding());

    // The stored flag has the opposite sense of the getter, so true makes IsDeviceActive false.
    SettingsHelper::SaveLocalStorageValue("AppNotActive", true);
    // Flags and numbers may be stored as text: "True" reads as true, and "17" below reads as the
    // number 17.
    SettingsHelper::SaveLocalStorageValue("alwaysUseRabbitMqForOnPremise", std::string("True"));
    SettingsHelper::SaveLocalStorageValue("5DeviceIdentifierSeverGenerated", std::string("17"));
    SettingsHelper::AddSetting("3CustomerId", std::int32_t{5}, false);
    LumUtility::ClearOnboardLoadStatus();
    EXPECT_FALSE(LumUtility::IsDeviceActive());
    EXPECT_TRUE(LumUtility::IsRabbitMQOnly());
    EXPECT_EQ(LumUtility::GetServerDeviceId(), 17);
    EXPECT_EQ(LumUtility::GetCustomerID(), 5);
    // Clearing the status stores false under both keys instead of removing them, so the comparison
    // is with a present false.
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue("isOnboardingLoaded"), OptionalSetting{false});
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue("isOnboardingReloaded"), OptionalSetting{false});
}

TEST_F(LumUtilityIdentityTest, NewOnboardingLastsWhileAtMostThreeEntriesAreStored) {
    SettingsHelper::AddSetting("3CustomerId", std::int32_t{5}, false);
    SettingsHelper::AddSetting("4DeviceIdentifier", std::string("ABC"), false);
    SettingsHelper::AddSetting("5DeviceIdentifierSeverGeneratedWithDeviceName", std::string("Lobby(3)"), false);
    EXPECT_TRUE(LumUtility::IsNewOnBoarding());
    // The fourth entry crosses the limit; three entries still count as new onboarding.
    SettingsHelper::AddSetting("panelOnTime", std::string("09:00:00"), false);
    EXPECT_FALSE(LumUtility::IsNewOnBoarding());
}

TEST_F(LumUtilityIdentityTest, DeviceRecordIsStoredWithItsDisplayName) {
    EXPECT_EQ(LumUtility::GetPanels(), std::nullopt);
    Device device = DeviceInGroup(4);
    // No server id is stored yet, so the display name takes 0 in its place.
    LumUtility::SaveDeviceModel(device);
    EXPECT_EQ(platform::ToText(SettingsHelper::ReadSetting("5DeviceIdentifierSeverGeneratedWithDeviceName", false)),
              "Lobby(0)");
    // A record without panels gives the same answer as having no record, so callers cannot tell
    // the two apart here.
    EXPECT_EQ(LumUtility::GetPanels(), std::nullopt);

    SettingsHelper::SaveLocalStorageValue("5DeviceIdentifierSeverGenerated", std::int32_t{31});
    PanelModel panel;
    panel.panelId = 9;
    panel.panelIp = "10.0.0.20";
    device.panels = std::vector<PanelModel>{panel};
    // The display name is put together at saving time, so the new id 31 shows only after this
    // second save.
    LumUtility::SaveDeviceModel(device);
    EXPECT_EQ(platform::ToText(SettingsHelper::ReadSetting("5DeviceIdentifierSeverGeneratedWithDeviceName", false)),
              "Lobby(31)");
    const auto stored = LumUtility::GetDeviceModel();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->deviceGroupId, 4);
    const auto panels = LumUtility::GetPanels();
    ASSERT_TRUE(panels.has_value());
    ASSERT_EQ(panels->size(), 1u);
    EXPECT_EQ(panels->front().panelIp, "10.0.0.20");
}

TEST_F(LumUtilityIdentityTest, GroupChangeComparesTheGroupBeforeAndAfterTheRefresh) {
    struct Case {
        std::optional<Device> before;
        std::optional<Device> after;
        bool changed;
    };
    // A missing record and a record without a group compare as equal, so going from one to the
    // other is no change. Moving from group 4 to none is one.
    const std::vector<Case> cases = {
        {std::nullopt, DeviceInGroup(4), true},
        {DeviceInGroup(4), DeviceInGroup(4), false},
        {DeviceInGroup(4), DeviceInGroup(5), true},
        {DeviceInGroup(std::nullopt), DeviceInGroup(std::nullopt), false},
        {std::nullopt, DeviceInGroup(std::nullopt), false},
        {DeviceInGroup(4), DeviceInGroup(std::nullopt), true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Removes the record of the previous case; without this, a case with no earlier record
        // would compare against the wrong group.
        LumUtility::DeleteSelectedItem("DeviceModel");
        if (cases[i].before) LumUtility::SaveDeviceModel(*cases[i].before);
        // Stands in for the server's reply by storing the new record. It dereferences "after", so
        // each case has to set it.
        const auto refresh = [&] { LumUtility::SaveDeviceModel(*cases[i].after); };
        EXPECT_EQ(LumUtility::UpdateDeviceModelWithGroupChangeCheck(refresh, std::chrono::milliseconds{0}),
                  cases[i].changed);
    }
    // An error in the refresh reaches the caller and is not turned into "no change".
    const auto failingRefresh = [] { throw std::runtime_error("no reply"); };
    EXPECT_THROW(LumUtility::UpdateDeviceModelWithGroupChangeCheck(failingRefresh, std::chrono::milliseconds{0}),
                 std::runtime_error);
}

TEST_F(LumUtilityIdentityTest, VersionComparison) {
    const std::string installed = LumUtility::GetAppCurrentVersion();
    // Three dots mean four parts, which the cases below rely on when they extend the installed
    // version.
    EXPECT_EQ(std::count(installed.begin(), installed.end(), '.'), 3);
    struct Case {
        const char* downloaded;
        std::optional<std::string> offered;
        bool greater;
    };
    const std::vector<Case> cases = {
        {"2.1.0.0", "2.1.0.0", false}, {"2.1.0.0", "2.1", false},       {"2.1.0.0", "2.1.0.1", true},
        {"2.9.9.9", "2.10", true},     {"2.1.0.0", "2.0.9.9", false},   {"2.1.0.0", "not a version", false},
        {"2.1.0.0", "2", false},       {"2.1.0.0", "2.1.0.0.1", false}, {"2.1.0.0", "-3.1", false},
        {"0.9", std::nullopt, true},   {"garbled", "9.0", false},       {"", installed + "1", true},
        {"", installed, false},
    };
    for (const auto& [downloaded, offered, greater] : cases) {
        SCOPED_TRACE(std::string(downloaded) + " vs " + offered.value_or("(none)"));
        SettingsHelper::SaveLocalStorageValue("DownladedAppVersion", std::string(downloaded));
        EXPECT_EQ(LumUtility::IsVersionGreater(offered), greater);
    }
}

TEST_F(LumUtilityIdentityTest, BaseAddressComesFromThePackagedInfoFile) {
    testing::TempFolder assets;
    // The assets folder is redirected so that SetBaseURL reads the Info.txt written by this test.
    Restart(assets.Path());
    struct Case {
        const char* document;
        std::optional<std::string> stored;
    };
    const std::vector<Case> cases = {
        {"{\"baseURL\": \"https://cms.example.test/api\"}", "https://cms.example.test/api"},
        {"  ", std::nullopt},
        {"{\"baseURL\": null}", std::nullopt},
        {"{\"other\": 1}", std::nullopt},
    };
    for (const auto& [document, stored] : cases) {
        SCOPED_TRACE(document);
        // Storing an old address first shows that a document without one removes the value instead
        // of leaving it alone.
        SettingsHelper::SaveLocalStorageValue("APIBaseURL", std::string("previous"));
        WriteFile(assets.Path() / "Info.txt", document);
        LumUtility::SetBaseURL();
        const auto value = SettingsHelper::GetLocalStorageValue("APIBaseURL");
        EXPECT_EQ(value, stored ? OptionalSetting{*stored} : std::nullopt);
    }
    // A missing file throws, whereas a blank one only clears the address.
    fs::remove(assets.Path() / "Info.txt");
    EXPECT_THROW(LumUtility::SetBaseURL(), std::exception);
}

TEST(SystemIdentificationTest, PublisherScopedIdIsTheAppSpecificMachineId) {
    testing::TempFolder folder;
    // The path is passed in, so the result does not depend on the machine that runs the test. The
    // line break after the id must be ignored.
    const fs::path machineId = folder.Path() / "machine-id";
    WriteFile(machineId, "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    // The value "systemd-id128 --app-specific=616e3bd1c59f4a55b8e5442817539872 machine-id" gives.
    const std::vector<std::uint8_t> expected = {0xf3, 0xbf, 0x7d, 0x25, 0xf0, 0x53, 0x47, 0x1a,
                                                0x8f, 0xf5, 0x96, 0x4f, 0xc3, 0x6b, 0x52, 0x1b};
    EXPECT_EQ(SystemIdentification::SystemIdForPublisher(machineId), expected);
    // Besides the empty file, these are a placeholder word, an id with one digit turned into a z,
    // and an id of 8 digits instead of 32. Each gives an empty result, as does the missing file
    // below, and none throws.
    for (const char* broken : {"", "uninitialized\n", "3d1219c7c4c5404aaa1f6d2a48adfdz4\n", "3d1219c7\n"}) {
        SCOPED_TRACE(broken);
        WriteFile(machineId, broken);
        EXPECT_TRUE(SystemIdentification::SystemIdForPublisher(machineId).empty());
    }
    EXPECT_TRUE(SystemIdentification::SystemIdForPublisher(folder.Path() / "missing").empty());
}

}  // namespace
}  // namespace lumora
