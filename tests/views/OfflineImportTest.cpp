/*
 * Drives the offline import of the settings view model against a folder that plays a removable
 * drive. A test zips and encrypts a customer's files, places the package on the drive, runs the
 * copy command to its end on the dispatcher and compares the last status text with what the device
 * then holds. The fixture sets up the fresh device, the drive and a counter of finished imports
 * before each test. Failing imports must leave neither stored data nor temporary files behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "download/ContentStream.h"
#include "download/EncryptionDecryptionHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "platform/RemovableDrives.h"
#include "support/TempFolder.h"
#include "views/OfflinePackageMaker.h"
#include "views/ViewsFixture.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// The password itself is the key, and its 16 characters are a length the cipher takes.
// "Other-Pass-2026!" has 16 as well and so fails by its content, while "short" fails by its
// length.
constexpr const char* kPassword = "Drive-Pass-2026!";
constexpr const char* kPackageName = testing::kOfflinePackageName;

using testing::Encrypted;
using testing::Zipped;

// Serves as input and as expected value: the import has to store this text unchanged.
std::string Schedule() {
    return R"({"result":{"deviceId":101,"layouts":[{"layoutId":11,"planogramId":5,)"
           R"("startDateTime":"2026-01-01 00:00:00","endDateTime":"2036-01-01 00:00:00","offsetInSeconds":0}]}})";
}

// A customer's files for device 101 of the device "TESTDEVICE01".
std::map<std::string, std::string> CustomerFiles() {
    // The names separate folders with backslashes, which the import has to understand as folders
    // on this platform too. The number in the devices folder must match the deviceId of the
    // onboarding answer.
    return {
        {"onboarding\\TESTDEVICE01.json", R"({"deviceId":101,"isDeviceOnboarded":true})"},
        {"devices\\101\\schedule.json", Schedule()},
        {"devices\\101\\layout\\11.json", R"({"result":{"layoutId":11,"layoutName":"Lobby"}})"},
        {"content\\101.json", R"({"result":{"contentId":101,"fileExtension":".png","contentVersion":1}})"},
        {"content\\101.png", std::string(70000, 'm')},
    };
}

class OfflineImportTest : public testing::ViewsTest {
protected:
    OfflineImportTest() {
        UseFreshDevice({{"ENCRYPTION_PWD", "0123456789abcdef"},
                        {"ENCRYPTION_SALT", "fedcba9876543210"},
                        {"DUMMY_AUTH_TOKEN", "123456abcdef"}});
        StoreCustomer(7);
        // The drives are looked for as folders below this one, so creating Drive() amounts to
        // plugging in a single stick.
        platform::RemovableDrives::SetFolder(drives.Path());
        fs::create_directories(Drive());
        loaded = SettingsViewModel::OfflineDataLoaded().Add([this] { ++loadedCount; });
    }
    // The event belongs to the class, not to one view model, and its handler captures this. Left
    // in place, it would be called on a destroyed fixture by the next test's import.
    ~OfflineImportTest() override { SettingsViewModel::OfflineDataLoaded().Remove(loaded); }

    fs::path Drive() const { return drives.Path() / "USB-STICK"; }

    // An existing file of that name is emptied first, so successive cases replace each other's
    // package. The stream is a temporary and is closed when the statement ends, before an import
    // can read the file.
    void PlacePackage(const std::string& bytes, const std::string& name = kPackageName) {
        std::ofstream(Drive() / name, std::ios::binary) << bytes;
    }

    // Runs a Start request with the password to its end; the status texts in order.
    std::vector<std::string> Import(const std::string& password) {
        auto viewModel = NewViewModel();
        std::vector<std::string> statuses;
        // The notification carries only the property's name, so the text is fetched from the
        // source at that moment; this keeps the intermediate texts that a look at the end would
        // miss.
        viewModel->PropertyChanged.Add([&statuses](NotificationBase& source, const std::string& name) {
            if (name == "CopyStatus") statuses.push_back(static_cast<SettingsViewModel&>(source).CopyStatus());
        });
        viewModel->SetDecryptionPassword(password);
        platform::Task<void> import = viewModel->StartCopyCommandClick();
        // The import advances only while the dispatcher runs. If it is still waiting once the
        // dispatcher is idle, nothing would ever finish it, hence the check for completion.
        dispatcher.RunUntilIdle();
        EXPECT_TRUE(import.IsCompleted());
        lastColour = viewModel->CopyStatusForgroundColor();
        return statuses;
    }

    // The folder has to exist, as is_empty throws for a missing path.
    bool TemporaryFolderEmpty() const { return fs::is_empty(LumUtility::TemporaryFolder()); }

    testing::TempFolder drives;
    // Kept apart from drives, so that the package.zip which Zipped leaves here is not found on a
    // drive.
    testing::TempFolder scratch;
    int loadedCount = 0;
    std::string lastColour;

private:
    EventHandlerList<>::Token loaded;
};

TEST_F(OfflineImportTest, ADeviceWithoutServerOnboardsFromTheDrive) {
    PlacePackage(Encrypted(Zipped(CustomerFiles(), scratch.Path()), kPassword));
    ASSERT_TRUE(LumUtility::IsOnboardingNeeded());

    const auto statuses = Import(kPassword);

    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "Synced completed...!!!");
    EXPECT_EQ(lastColour, "#008000");
    EXPECT_EQ(loadedCount, 1);
    EXPECT_EQ(LumUtility::GetServerDeviceId(), 101);
    // No server has handed out a token, so the configured DUMMY_AUTH_TOKEN takes its place.
    EXPECT_EQ(FlatText("SeverDeviceAuthToken"), "123456abcdef");
    EXPECT_FALSE(LumUtility::IsOnboardingNeeded());
    EXPECT_EQ(window->navigations.size(), 1u);
    EXPECT_EQ(LumUtility::ReadTextFile("Schedule.txt", "ScheduleJson"), Schedule());
    EXPECT_TRUE(LumUtility::ReadTextFile("Layout_11.txt", "LayoutJson"));
    EXPECT_TRUE(LumUtility::ReadTextFile("Content_101.txt", "ContentJson"));
    // The media is asked for by content id, without the file extension, and compared byte for
    // byte.
    const auto media = LumUtility::GetContentStream("101");
    ASSERT_TRUE(media.bytes);
    EXPECT_EQ(*media.bytes, std::string(70000, 'm'));
    EXPECT_TRUE(TemporaryFolderEmpty());
}

// The password is the one entered, not necessarily the one used for encrypting. make receives the
// intact zip and returns the bytes for the drive; cases that change the entries ignore its
// argument and zip again.
struct BrokenPackage {
    const char* name;
    std::string password;
    std::function<std::string(std::string zipped)> make;
    const char* status;
};

// The cases share one device without a reset between them. That works because each must leave it
// untouched, so loadedCount also stays 0 throughout.
TEST_F(OfflineImportTest, ABrokenPackageLeavesTheDeviceAsItWas) {
    const std::vector<BrokenPackage> cases = {
        {"zip slip", kPassword,
         [this](std::string) {
             auto files = CustomerFiles();
             // Going up once from content leads back to the folder being unpacked into, and the
             // other two steps climb two folders above it. The file is looked for in
             // context->Root() below.
             files["content\\..\\..\\..\\escaped.txt"] = "out";
             return Encrypted(Zipped(files, scratch.Path()), kPassword);
         },
         "Unzip failed...!!!"},
        {"absolute entry", kPassword,
         [this](std::string) {
             auto files = CustomerFiles();
             // Joining a folder and an absolute path with the path operator / gives just the
             // absolute path, so a plain join would write straight to /tmp.
             files["/tmp/escaped.txt"] = "out";
             return Encrypted(Zipped(files, scratch.Path()), kPassword);
         },
         "Unzip failed...!!!"},
        {"wrong key", "Other-Pass-2026!",
         [](std::string zipped) { return Encrypted(zipped, kPassword); },
         "Entered wrong password or Error in decryption."},
        {"key of no cipher length", "short",
         [](std::string zipped) { return Encrypted(zipped, kPassword); },
         "Entered wrong password or Error in decryption."},
        {"truncated", kPassword,
         [](std::string zipped) {
             std::string encrypted = Encrypted(zipped, kPassword);
             // Halves the size, rounded down to whole 16-byte blocks: 1008 / 32 * 16 = 496.
             // Decryption therefore still works, and the failure comes from the zip, whose
             // directory at the end is cut off.
             encrypted.resize(encrypted.size() / 32 * 16);
             return encrypted;
         },
         "Unzip failed...!!!"},
        {"device folder of another device", kPassword,
         [this](std::string) {
             std::map<std::string, std::string> files;
             // "devices\101" has 11 characters, so substr(11) keeps the rest:
             // devices\101\schedule.json becomes devices\102\schedule.json. The onboarding answer
             // still says 101.
             for (const auto& [name, bytes] : CustomerFiles())
                 files[name.starts_with("devices") ? "devices\\102" + name.substr(11) : name] = bytes;
             return Encrypted(Zipped(files, scratch.Path()), kPassword);
         },
         "Device id folder not exist."},
    };
    const std::string zipped = Zipped(CustomerFiles(), scratch.Path());
    for (const auto& broken : cases) {
        SCOPED_TRACE(broken.name);
        PlacePackage(broken.make(zipped));

        const auto statuses = Import(broken.password);

        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), broken.status);
        EXPECT_EQ(lastColour, "#FF0000");
        EXPECT_EQ(loadedCount, 0);
        EXPECT_TRUE(LumUtility::HasPendingDeviceId());
        EXPECT_TRUE(LumUtility::IsOnboardingNeeded());
        EXPECT_FALSE(LumUtility::ReadTextFile("Schedule.txt", "ScheduleJson"));
        EXPECT_FALSE(LumUtility::ReadTextFile("Layout_11.txt", "LayoutJson"));
        EXPECT_FALSE(fs::exists(LumUtility::LocalFolder() / "Content" / "101"));
        EXPECT_FALSE(fs::exists(context->Root() / "escaped.txt"));
        // This path lies outside the test's own folders, so a file of that name left by anything
        // else fails the test as well.
        EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
        EXPECT_TRUE(window->navigations.empty());
        EXPECT_TRUE(TemporaryFolderEmpty());
    }
}

TEST_F(OfflineImportTest, WithoutAUsablePlaceholderTokenANewDeviceIsNotOnboarded) {
    // Next to the empty one, these are the accepted token with its halves swapped and the accepted
    // token one character short.
    for (const char* token : {"", "abcdef123456", "123456abcde"}) {
        SCOPED_TRACE(token);
        // The token is part of the configuration, so each one needs a new device. The drive
        // belongs to the fixture and stays, with its package overwritten.
        UseFreshDevice({{"ENCRYPTION_PWD", "0123456789abcdef"},
                        {"ENCRYPTION_SALT", "fedcba9876543210"},
                        {"DUMMY_AUTH_TOKEN", token}});
        StoreCustomer(7);
        PlacePackage(Encrypted(Zipped(CustomerFiles(), scratch.Path()), kPassword));

        EXPECT_EQ(Import(kPassword).back(), "Problem in sync, try again.");
        EXPECT_TRUE(Logged("DUMMY_AUTH_TOKEN"));
        EXPECT_TRUE(LumUtility::IsOnboardingNeeded());
        EXPECT_FALSE(LumUtility::ReadTextFile("Schedule.txt", "ScheduleJson"));
        EXPECT_TRUE(window->navigations.empty());
        EXPECT_TRUE(TemporaryFolderEmpty());
    }
}

TEST_F(OfflineImportTest, TheDriveAndThePasswordAreCheckedFirst) {
    // Neither a password nor a package is there, so this also shows that the password is checked
    // before the drive.
    EXPECT_EQ(Import("").back(), "Password cann't be empty.");
    EXPECT_EQ(Import(kPassword).back(), "Offline Content File not exist.");
    // The name only ends with the package's name. That is enough for the password prompt and to
    // get past the "not exist" message, but the import itself then fails and is logged.
    PlacePackage("x", std::string("copy-of-") + kPackageName);
    auto viewModel = NewViewModel();
    viewModel->CopyDataCommandClick();
    EXPECT_TRUE(viewModel->UserPasswordVisibility());
    EXPECT_EQ(Import(kPassword).back(), "Problem in sync, try again.");
    EXPECT_TRUE(Logged("SettingsViewModel.StartCopyCommandClick"));
}

}  // namespace
}  // namespace lumora
