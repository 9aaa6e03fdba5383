#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PlayerProcess.h"
#include "ServedDevice.h"
#include "control/AppUpgradePackage.h"
#include "fakecms/SampleCustomer.h"
#include "foundation/Config.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"
#include "platform/Clock.h"
#include "support/RabbitBroker.h"
#include "support/TestAppContext.h"
#include "support/ZipWriter.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using namespace std::chrono_literals;

constexpr const char* kOldVersion = "1.0.0.0";
constexpr const char* kNewVersion = "1.1.0.0";
constexpr const char* kPackageName = "lumora-1.1.0.0.zip";

std::string ReadAll(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

// "cmake --install" of this build into the prefix, stripped.
void Install(const fs::path& prefix) {
    const std::string command = std::string("'") + LUMORA_TEST_CMAKE + "' --install '" + LUMORA_TEST_BUILD_DIR +
                                "' --prefix '" + prefix.string() + "' --strip > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void WriteScript(const fs::path& file, const std::string& body) {
    std::ofstream(file, std::ios::trunc) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// The processes whose executable is the program.
std::vector<pid_t> ProcessesRunning(const fs::path& program) {
    std::vector<pid_t> processes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const fs::path executable = fs::read_symlink(entry.path() / "exe", error);
        if (!error && executable == program) processes.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return processes;
}

// An onboarded device of the sample customer on a player installed as the README says: ROOT/1.0.0.0 by
// "cmake --install" and the link ROOT/current, started as ROOT/current/bin/lumora with its companion.
// The fake server offers a package of a second installed tree, and an upgrade command with
// "instantAppUpgrade" comes over a real broker. The test adopts the players the companion starts.
class PlayerUpgradeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

    PlayerUpgradeTest() {
        deviceEndpoints = ServeDeviceCommandedOverBroker(server, context.Context().Paths().configurationFile,
                                                         broker.Port());
        server.SetReply("POST", "/device/error", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
        Install(Root() / kOldVersion);
        fs::create_directory_symlink(kOldVersion, Root() / "current");
        Install(packageTree);
    }

    ~PlayerUpgradeTest() override {
        player.reset();
        for (const char* version : {kOldVersion, kNewVersion}) {
            for (const pid_t process : ProcessesRunning(Program(version))) {
                ::kill(process, SIGKILL);
                ::waitpid(process, nullptr, 0);
            }
        }
    }

    fs::path Home() const { return context.Root(); }
    fs::path Root() const { return Home() / "installation"; }
    fs::path Program(const std::string& version) const {
        std::error_code error;
        return fs::weakly_canonical(Root() / version / "bin" / "lumora", error);
    }

    // Serves the package tree as the package of the new version, with its right digest.
    void OfferPackage() {
        const fs::path archive = Home() / "package.zip";
        WriteTreeZip(archive, packageTree);
        const std::string bytes = ReadAll(archive);
        LumPackage offered;
        offered.downloadLink = server.BaseUrl() + "/files/" + kPackageName;
        offered.md5Hash = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
                              .toHex()
                              .toStdString();
        offered.appVersion = kNewVersion;
        offered.windowsFileName = kPackageName;
        server.ServeFile(std::string("/files/") + kPackageName, bytes);
        server.SetReply("GET", "/app-upgrade/download2",
                        fakecms::Reply::Json(fakecms::Reply::Envelope(json::Json(offered))));
    }

    // Starts the old version and sends it the upgrade command until the command is acknowledged.
    ::testing::AssertionResult StartAndOrderUpgrade() {
        player = std::make_unique<PlayerProcess>(Home(), Output(), Root() / "current" / "bin" / "lumora",
                                                 PlayerProcess::Companion::Installed);
        int messageId = 0;
        const bool acknowledged = PollUntil(
            [&] {
                try {
                    broker.Publish("push_7", R"({"messageId":)" + std::to_string(++messageId) +
                                                 R"(,"pushId":2,"deviceId":101,"instantAppUpgrade":true})");
                } catch (const std::exception&) {
                    // A command the busy broker refused is sent again.
                }
                return !server.RequestsTo("/push/acknowledge").empty();
            },
            60s);
        if (!acknowledged) return ::testing::AssertionFailure() << "no command was acknowledged\n" << OutputTail();
        return ::testing::AssertionSuccess();
    }

    // The one player that runs the version, once it shows its page; none when none does within the time.
    std::optional<pid_t> PlayerUpIn(const std::string& version, std::chrono::seconds timeout) const {
        std::optional<pid_t> found;
        PollUntil(
            [&] {
                const auto processes = ProcessesRunning(Program(version));
                const std::string up =
                    platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_APP_STARTED_PROCESS_ID));
                if (processes.size() == 1 && up == std::to_string(processes[0])) found = processes[0];
                return found.has_value();
            },
            timeout);
        return found;
    }

    // Whether a device error naming the text was recorded or sent.
    bool DeviceErrorNames(const std::string& text) const {
        for (const auto& request : server.RequestsTo("/device/error"))
            if (request.body.find(text) != std::string::npos) return true;
        try {
            SQLite::Database connection((Home() / "LocalState" / "SQLiteDB.sqlite").string(), SQLite::OPEN_READWRITE);
            SQLite::Statement query(connection, "SELECT errorDescription FROM DeviceError");
            while (query.executeStep())
                if (query.getColumn(0).getString().find(text) != std::string::npos) return true;
        } catch (const std::exception&) {
            // Not yet created.
        }
        return false;
    }

    fs::path Output() const { return Home() / "player-output.log"; }
    std::string OutputTail() const {
        const std::string output = ReadAll(Output());
        return output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    }

    // Expects the device back on the old version with a device error naming the new one.
    void ExpectOldVersionWithDeviceError(const std::string& reason) {
        EXPECT_TRUE(PlayerUpIn(kOldVersion, 60s)) << OutputTail();
        EXPECT_TRUE(PollUntil([&] { return DeviceErrorNames(reason); }, 30s)) << reason << "\n" << OutputTail();
        EXPECT_EQ(fs::read_symlink(Root() / "current"), kOldVersion);
        EXPECT_FALSE(fs::exists(Root() / kNewVersion));
        EXPECT_FALSE(fs::exists(Home() / "LocalState" / kPackageName));
        EXPECT_TRUE(ProcessesRunning(Program(kNewVersion)).empty());
    }

    RabbitBroker broker;
    // In memory: the players unpack the package on a volume with room above the storage reserve.
    TestAppContext context{TestAppContext::InMemory{},
                           {{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}}};
    fakecms::FakeCmsServer server;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
    const fs::path packageTree = Home() / "second-install";
    std::unique_ptr<PlayerProcess> player;
};

TEST_F(PlayerUpgradeTest, TheInstalledPlayerUpgradesAndRestartsIntoTheNewVersionWithItsData) {
    LUMORA_REQUIRE_BROKER(broker);
    OfferPackage();
    ASSERT_TRUE(StartAndOrderUpgrade());

    const std::optional<pid_t> upgraded = PlayerUpIn(kNewVersion, 60s);
    ASSERT_TRUE(upgraded) << OutputTail();
    EXPECT_EQ(fs::read_symlink(Root() / "current"), kNewVersion);
    EXPECT_TRUE(ProcessesRunning(Program(kOldVersion)).empty());
    EXPECT_TRUE(fs::exists(Root() / kOldVersion / "bin" / "lumora"));
    EXPECT_EQ(fs::status(Program(kNewVersion)).permissions(),
              fs::status(packageTree / "bin" / "lumora").permissions());
    EXPECT_FALSE(fs::exists(Home() / "LocalState" / kPackageName));
    EXPECT_FALSE(fs::exists(Home() / "LocalState" / C::UPGRADE_PACKAGE));
    // The new version plays from the data folder the old one filled: its schedule is there at its start.
    EXPECT_TRUE(fs::exists(Home() / "LocalState" / "ScheduleJson" / "Schedule.txt"));
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_DOWNLOADED_APP_VERSION)), kNewVersion);
}

TEST_F(PlayerUpgradeTest, AVersionFailingItsSelfCheckLeavesTheDeviceOnTheOldVersionWithADeviceError) {
    LUMORA_REQUIRE_BROKER(broker);
    WriteScript(packageTree / "bin" / "lumora", "exit 3");
    OfferPackage();
    ASSERT_TRUE(StartAndOrderUpgrade());
    const pid_t oldPlayer = ProcessesRunning(Program(kOldVersion)).at(0);

    ExpectOldVersionWithDeviceError(std::string("version ") + kNewVersion + " was not installed: the self-check");
    EXPECT_EQ(ProcessesRunning(Program(kOldVersion)), std::vector<pid_t>{oldPlayer});
}

TEST_F(PlayerUpgradeTest, AVersionThatExitsAtStartIsUndoneAfterTwoStarts) {
    LUMORA_REQUIRE_BROKER(broker);
    WriteScript(packageTree / "bin" / "lumora", R"(if [ "$1" = "--version" ]; then echo lumora; exit 0; fi
echo started >> ")" + (Home() / "new-starts.txt").string() + R"("
exit 1)");
    OfferPackage();
    ASSERT_TRUE(StartAndOrderUpgrade());

    ExpectOldVersionWithDeviceError(std::string("version ") + kNewVersion + " did not come up at 2 starts in a row");
    EXPECT_EQ(ReadAll(Home() / "new-starts.txt"), "started\nstarted\n");
}

}  // namespace
}  // namespace lumora::testing
