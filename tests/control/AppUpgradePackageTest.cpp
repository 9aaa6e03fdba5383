/*
 * Calls APIHelper::GetLatestAppPackage against a fake server and compares three results: the
 * returned file name, the flags in local storage and the files in the local folder. The fixture
 * stores the server address, device id and token, Offer sets the reply that describes a package,
 * and the server hands out its bytes under a fixed path. Flags and partial files outlive a call,
 * so a later call in the same test builds on what the earlier one left. The name comes back even
 * when the download or its check fails; the flags tell the difference.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "control/AppUpgradePackage.h"
#include "control/LanPanelEmulator.h"
#include "fakecms/FakeCmsServer.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/NetworkState.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/Clock.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;

// A registered device whose server is the fake server; the server offers a package of the player.
class AppUpgradePackageTest : public ::testing::Test {
protected:
    AppUpgradePackageTest() {
        LogHelper::InstallSink(logs);
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{101});
        SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("token"));
        server.SetCurrentToken("token");
        server.ServeFile("/files/Lumora_9.0.0.zip", package);
    }
    ~AppUpgradePackageTest() override {
        // Log entries still under way reach this test's sink before it is taken out.
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    // Version and digest go into the offer unchecked, so a test can announce a version or digest
    // that does not fit the served bytes. The link and the file name stay the same whatever the
    // version.
    void Offer(const std::string& version, const std::string& md5) {
        LumPackage offered;
        offered.downloadLink = server.BaseUrl() + "/files/Lumora_9.0.0.zip";
        offered.md5Hash = md5;
        offered.appVersion = version;
        offered.windowsFileName = "Lumora_9.0.0.zip";
        server.SetReply("GET", "/app-upgrade/download2", fakecms::Reply::Json(fakecms::Reply::Envelope(json::Json(offered))));
    }
    static std::string Flag(const char* key) { return platform::ToText(SettingsHelper::GetLocalStorageValue(key)); }

    // The text is 300004 bytes long, so a download cut at 1000 bytes is clearly incomplete.
    const std::string package = std::string("PK\x03\x04", 4) + std::string(300000, 'p');
    testing::TestAppContext context;
    std::shared_ptr<testing::CapturingLogSink> logs = std::make_shared<testing::CapturingLogSink>();
    // A fixed state with internet access keeps the tests independent of the network of the machine
    // they run on.
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
    fakecms::FakeCmsServer server;
};

TEST_F(AppUpgradePackageTest, ANewerVerifiedPackageLeavesTheFlagsForTheInstall) {
    std::string upper = testing::Md5Hex(package);
    // An upper-case digest must match too. The cast is needed because toupper is undefined for
    // negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Offer("9.0.0", upper);
    EXPECT_EQ(APIHelper::GetLatestAppPackage(), "Lumora_9.0.0.zip");
    EXPECT_EQ(Flag(C::SETTING_IS_NEW_VERSION_AVAILABLE), "true");
    EXPECT_EQ(Flag(C::SETTING_DOWNLOADED_APP_VERSION), "9.0.0");
    EXPECT_EQ(Flag(C::SETTING_APP_PACKAGE_ZIP_FILE_NAME), "Lumora_9.0.0.zip");
    EXPECT_EQ(Flag(C::SETTING_APP_PACKAGE_API_FAILED), "false");
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_PACKAGE_DOWNLOADING_NAME), std::nullopt);
    EXPECT_EQ(fs::file_size(LumUtility::LocalFolder() / "Lumora_9.0.0.zip"), package.size());

    // The downloaded version is the base of the next comparison.
    EXPECT_EQ(APIHelper::GetLatestAppPackage(), std::nullopt);
}

TEST_F(AppUpgradePackageTest, AWrongDigestDeletesTheFileAndMarksTheRequestFailed) {
    Offer("9.0.0", std::string(32, '0'));
    EXPECT_EQ(APIHelper::GetLatestAppPackage(), "Lumora_9.0.0.zip");
    EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / "Lumora_9.0.0.zip"));
    EXPECT_EQ(Flag(C::SETTING_APP_PACKAGE_API_FAILED), "true");
    // The flag is absent here, not "false", so a reader of it has to cope with a missing value.
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue(C::SETTING_IS_NEW_VERSION_AVAILABLE), std::nullopt);
}

TEST_F(AppUpgradePackageTest, ARefusedDigestIsFetchedAgainOnlyForAnotherDigestOrADayLater) {
    platform::ManualClock clock;
    // The manual clock starts at the real time and from then on moves only by Advance.
    clock.SetUtcNow(platform::Clock::Current().UtcNow());
    platform::ScopedCurrentClock useClock(clock);
    const std::string wrong(32, '0');
    // Counts requests for the package itself, which tells a skipped download from a repeated one;
    // asking for the offer does not count.
    const auto fetches = [&] { return server.RequestsTo("/files/Lumora_9.0.0.zip").size(); };
    Offer("9.0.0", wrong);
    EXPECT_EQ(APIHelper::GetLatestAppPackage(), "Lumora_9.0.0.zip");
    LogHelper::WaitUntilIdle();
    ASSERT_EQ(logs->DeviceErrors().size(), 1u);
    EXPECT_NE(logs->DeviceErrors()[0].errorDescription.find("does not match its digest " + wrong), std::string::npos)
        << logs->DeviceErrors()[0].errorDescription;

    clock.Advance(std::chrono::hours{23});
    EXPECT_EQ(APIHelper::GetLatestAppPackage(), std::nullopt);
    EXPECT_EQ(fetches(), 1u);
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(logs->Contains("was refused; it is fetched again when the server offers another digest"));

    // Now 23 + 2 = 25 hours have passed since the refusal. The skipped call at 23 hours must not
    // have restarted the wait, or only two hours of it would be over and nothing would be fetched.
    clock.Advance(std::chrono::hours{2});
    EXPECT_EQ(APIHelper::GetLatestAppPackage(), "Lumora_9.0.0.zip");
    EXPECT_EQ(fetches(), 2u);

    // The clock stands still here, so it is the changed digest alone that lets the third download
    // through.
    Offer("9.0.0", testing::Md5Hex(package));
    EXPECT_EQ(APIHelper::GetLatestAppPackage(), "Lumora_9.0.0.zip");
    EXPECT_EQ(fetches(), 3u);
    EXPECT_EQ(Flag(C::SETTING_IS_NEW_VERSION_AVAILABLE), "true");
    EXPECT_EQ(Flag(C::SETTING_APP_PACKAGE_DIGEST), testing::Md5Hex(package));
}

TEST_F(AppUpgradePackageTest, NoLinkOrAnOlderVersionDownloadsNothing) {
    // An answer without a package counts as a failed request, while the older version below is a
    // successful request with nothing to do and resets the flag to "false".
    server.SetReply("GET", "/app-upgrade/download2", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
    EXPECT_EQ(APIHelper::GetLatestAppPackage(), std::nullopt);
    EXPECT_EQ(Flag(C::SETTING_APP_PACKAGE_API_FAILED), "true");
    Offer("0.0.1", testing::Md5Hex(package));
    EXPECT_EQ(APIHelper::GetLatestAppPackage(), std::nullopt);
    EXPECT_EQ(Flag(C::SETTING_APP_PACKAGE_API_FAILED), "false");
    EXPECT_TRUE(server.RequestsTo("/files/Lumora_9.0.0.zip").empty());
}

TEST_F(AppUpgradePackageTest, AnInterruptedDownloadResumesFromWhatItLeft) {
    fakecms::Fault cut;
    cut.truncateAfter = 1000;
    cut.times = 1;
    // The path is a pattern here, hence the escaped dots, whereas RequestsTo takes it literally.
    // The fault applies once, so the second download runs through.
    server.Fail("GET", "/files/Lumora_9\\.0\\.0\\.zip", cut);
    Offer("9.0.0", testing::Md5Hex(package));
    EXPECT_EQ(APIHelper::GetLatestAppPackage(), "Lumora_9.0.0.zip");
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue(C::SETTING_IS_NEW_VERSION_AVAILABLE), std::nullopt);

    EXPECT_EQ(APIHelper::GetLatestAppPackage(), "Lumora_9.0.0.zip");
    EXPECT_EQ(Flag(C::SETTING_IS_NEW_VERSION_AVAILABLE), "true");
    const auto requests = server.RequestsTo("/files/Lumora_9.0.0.zip");
    ASSERT_EQ(requests.size(), 2u);
    // Bytes 0 to 999 are already on disk, so the rest starts at offset 1000. The digest then
    // matches only if both parts were joined without a gap or an overlap.
    EXPECT_EQ(requests[1].Header("Range"), "bytes=1000-");
}

TEST_F(AppUpgradePackageTest, APartialDownloadOfAnotherPackageIsNotResumed) {
    const struct {
        const char* name;
        // The text of the .id file beside the partial download: file name, version and digest,
        // each ended by a line break. An empty text means that no such file is written, and that
        // case runs before the others have written one.
        std::string owner;
    } cases[] = {
        {"left by an earlier build", ""},
        {"of another version", "Lumora_9.0.0.zip\n8.0.0\n" + testing::Md5Hex(package) + "\n"},
        {"of another digest", "Lumora_9.0.0.zip\n9.0.0\n" + std::string(32, '0') + "\n"},
    };
    const fs::path partial = LumUtility::LocalFolder() / "Lumora_9.0.0.zip.part";
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The preceding case ended with 9.0.0 as the downloaded version, and the same offer would
        // then no longer count as newer.
        SettingsHelper::RemoveLocalStorageKey(C::SETTING_DOWNLOADED_APP_VERSION);
        // These bytes are not the start of the package, so resuming after them would fail the
        // digest check.
        std::ofstream(partial, std::ios::binary) << std::string(1000, 'x');
        // concat changes the path it is called on, so it works on a copy and gives
        // "Lumora_9.0.0.zip.part.id".
        if (!test.owner.empty()) std::ofstream(fs::path(partial).concat(".id"), std::ios::binary) << test.owner;
        // The server keeps the requests of the earlier cases, so only the increase counts.
        const std::size_t before = server.RequestsTo("/files/Lumora_9.0.0.zip").size();
        Offer("9.0.0", testing::Md5Hex(package));

        EXPECT_EQ(APIHelper::GetLatestAppPackage(), "Lumora_9.0.0.zip");
        EXPECT_EQ(Flag(C::SETTING_DOWNLOADED_APP_VERSION), "9.0.0");
        const auto requests = server.RequestsTo("/files/Lumora_9.0.0.zip");
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().Header("Range"), "bytes=0-");
        EXPECT_FALSE(fs::exists(partial));
    }
}

}  // namespace
}  // namespace lumora
