/*
 * Runs the player's App in a real window from its first start to a visible layout, with no server
 * to answer. The onboarding page comes up, a drive with an encrypted package appears, the view
 * model's copy commands import it and the main page plays layout 11. The package is made from the
 * sample customer's catalog when the drive is plugged in. Each stage needs the one before it and
 * is awaited with a time limit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "Views/OnBoardingPage.h"
#include "Views/OnBoardingPageLogic.h"
#include "Views/SettingsViewModel.h"
#include "fakecms/FakeCmsServer.h"
#include "fakecms/SampleCustomer.h"
#include "foundation/LumUtilityIdentity.h"
#include "player/App.h"
#include "player/qt/QtAppWindow.h"
#include "support/FreeLoopbackPort.h"
#include "support/TempFolder.h"
#include "views/OfflinePackageMaker.h"
#include "views/PlayerWindowTest.h"
#include "views/SampleLobby.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPassword = "Drive-Pass-2026!";
// Used both in the onboarding answer and in the name of the devices folder; the import fails when
// the two differ.
constexpr std::int32_t kServerDeviceId = 101;

std::string EnvelopeText(const json::Json& result) { return fakecms::Reply::Envelope(result).dump(); }

// What the server packs for this device: its onboarding answer, the sample customer with the lobby
// playing, the device configuration (panels on all day) and every content description and media file.
std::map<std::string, std::string> PackageFiles() {
    const platform::LocalTime now = platform::Clock::Current().LocalNow();
    // floor drops the time of day, so 2026-03-05 14:30 becomes 2026-03-05.
    const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(now)};
    const fakecms::CustomerCatalog catalog = fakecms::SampleCustomer("http://127.0.0.1:9", today);
    const json::Json configurations =
        json::Json::array({json::Json{{"deviceId", kServerDeviceId}, {"config", testing::AllDayConfig()}}});
    const std::string device = "devices\\" + std::to_string(kServerDeviceId) + "\\";
    // The onboarding file is named after the identifier of the current device, so the fixture must
    // have set the device up before this runs.
    std::map<std::string, std::string> files{
        {"onboarding\\" + LumUtility::GetDeviceIdentifier() + ".json",
         json::Json{{"deviceId", kServerDeviceId}, {"isDeviceOnboarded", true}}.dump()},
        {device + "schedule.json", EnvelopeText(testing::LobbySchedule(kServerDeviceId))},
        {device + "deviceConfig.json", EnvelopeText(configurations)},
    };
    for (const auto& [id, layout] : catalog.layouts)
        files[device + "layout\\" + std::to_string(id) + ".json"] = EnvelopeText(layout);
    for (const auto& [id, content] : catalog.contents) {
        files["content\\" + std::to_string(id) + ".json"] = EnvelopeText(content);
        // Media is keyed by text and contents by number, hence the conversion. A content without
        // media gets only its description; one with media gets a second file, such as
        // content\101.png for id 101 and extension ".png".
        const auto media = catalog.media.find(std::to_string(id));
        if (media != catalog.media.end())
            files["content\\" + std::to_string(id) + "." + content.at("fileExtension").get<std::string>()] =
                media->second.bytes;
    }
    return files;
}

// A fresh device whose only server is a loopback port nobody listens on.
class OfflineOnboardingEndToEndTest : public testing::PlayerWindowTest {
protected:
    // Connections to a loopback port without a listener are refused at once, so requests to the
    // server fail without waiting for a timeout.
    OfflineOnboardingEndToEndTest() {
        UseFreshDevice("http://127.0.0.1:" + std::to_string(testing::FreeLoopbackPort()),
                       {{"ENCRYPTION_PWD", "0123456789abcdef"},
                        {"ENCRYPTION_SALT", "fedcba9876543210"},
                        {"DUMMY_AUTH_TOKEN", "123456abcdef"}});
    }

    // The drive is mounted whole, with the package on it.
    void PlugInDrive() {
        // The folder is filled in scratch and then renamed into mounts, so nobody watching mounts
        // can see the drive without its package or with half of it. The stream is closed at the
        // end of its statement, before the rename. rename works only while both folders are on the
        // same file system.
        const fs::path drive = scratch.Path() / "USB-STICK";
        fs::create_directory(drive);
        std::ofstream(drive / testing::kOfflinePackageName, std::ios::binary)
            << testing::Encrypted(testing::Zipped(PackageFiles(), scratch.Path()), kPassword);
        fs::rename(drive, mounts.Path() / "USB-STICK");
    }

    testing::TempFolder scratch;
};

TEST_F(OfflineOnboardingEndToEndTest, ADeviceWithoutServerOnboardsFromAPluggedInDriveAndPlaysTheImportedLayout) {
    ASSERT_TRUE(LumUtility::IsOnboardingNeeded());
    App app(std::make_shared<QtAppWindow>(*frame));
    platform::Task<void> launch = app.OnLaunched({"", false});
    ASSERT_TRUE(WaitUntil([&] { return Onboarding() != nullptr; }, 10s));
    // Holds the view model beyond the onboarding page: its CopyStatus is still read after the main
    // page has taken over.
    const std::shared_ptr<SettingsViewModel> viewModel = Onboarding()->Logic().ViewModel().shared_from_this();
    // Without this check the wait for the button below could pass before the drive had any effect.
    EXPECT_FALSE(viewModel->CopyButtonVisibility());

    PlugInDrive();
    ASSERT_TRUE(WaitUntil([&] { return viewModel->CopyButtonVisibility(); }, 20s));
    viewModel->CopyDataCommandClick();
    // The copy command only opens the password entry; the import starts with
    // StartCopyCommandClick, once the password is set.
    ASSERT_TRUE(viewModel->UserPasswordVisibility());
    viewModel->SetDecryptionPassword(kPassword);
    platform::Task<void> import = viewModel->StartCopyCommandClick();
    ASSERT_TRUE(WaitUntil([&] { return import.IsCompleted(); }, 60s));

    EXPECT_EQ(viewModel->CopyStatus(), "Synced completed...!!!");
    ASSERT_NE(Main(), nullptr);
    EXPECT_EQ(LumUtility::GetServerDeviceId(), kServerDeviceId);
    EXPECT_FALSE(LumUtility::IsOnboardingNeeded());
    // The end of the import does not mean that the layout is already playing, so this is a wait of
    // its own. Looking for the welcome image makes sense only once layout 11 is current.
    ASSERT_TRUE(WaitUntil([&] { return CurrentLayoutId() == 11; }, 60s));
    EXPECT_TRUE(WaitForWelcomeImage("offline-onboarding-e2e.png"));
}

}  // namespace
}  // namespace lumora
