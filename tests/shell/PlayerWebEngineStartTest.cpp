#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "PlayerProcess.h"
#include "ServedDevice.h"
#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LumExtensions.h"
#include "platform/Clock.h"
#include "support/TestAppContext.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int32_t kLobby = 11;
constexpr std::int32_t kMenu = 12;
constexpr std::int32_t kOffersPage = 105;
// Onboarding, the first sync and the downloads come before the lobby; the menu follows it.
constexpr auto kMenuStartsAfter = 35s;

// Whether a child of the process runs the web engine's helper program.
bool HasWebEngineChild(pid_t parent) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the name may hold spaces, the fields after its ")" do not.
        const std::size_t nameStart = line.find('(');
        const std::size_t nameEnd = line.rfind(')');
        if (nameStart == std::string::npos || nameEnd == std::string::npos || nameEnd + 4 > line.size()) continue;
        const std::string name = line.substr(nameStart + 1, nameEnd - nameStart - 1);
        const std::string rest = line.substr(nameEnd + 4);
        if (name.starts_with("QtWebEngine") && std::stol(rest) == parent) return true;
    }
    return false;
}

// A freshly onboarded device of the sample customer, its server the fake server in this process: the
// lobby, without a web region, plays first, then the menu with its offers page. The real player runs
// on the data folder as a child process.
class PlayerWebEngineStartTest : public ::testing::Test {
protected:
    PlayerWebEngineStartTest() {
        WriteMediaKeysConfiguration(context.Context().Paths().configurationFile);
        const platform::LocalTime now = platform::Clock::Current().LocalNow();
        menuStart = std::chrono::floor<std::chrono::seconds>(now + kMenuStartsAfter);
        fakecms::CustomerCatalog catalog = ServeSampleCustomerPlaying(server, kLobby, 2h);
        const auto text = [](platform::LocalTime moment) {
            return LumExtensions::ToLumDateTimeString(std::chrono::floor<std::chrono::seconds>(moment));
        };
        LayoutScheduleResult schedule;
        schedule.deviceId = 101;
        schedule.layouts = std::vector<ScheduledLayout>{
            {71, "Sample week", kLobby, text(now - 1h), text(menuStart), 0},
            {71, "Sample week", kMenu, text(menuStart), text(now + 2h), 0}};
        catalog.schedule = schedule;
        scheduleEndpoints = std::make_unique<fakecms::ScheduleEndpoints>(server, catalog);
        deviceEndpoints = ServeAlwaysOnDevice(server);
        StoreOnboardedDevice(server.BaseUrl());
    }

    std::string OutputTail() const { return testing::OutputTail(context.Root() / "player-output.log"); }

    // Proof-of-play rows of the layout (of the one content when given); 0 while the database cannot be read.
    std::int64_t PlaybackRows(std::int32_t layoutId, std::int32_t contentId = 0) const {
        try {
            SQLite::Database connection((context.Root() / "LocalState" / "SQLiteDB.sqlite").string(), SQLite::OPEN_READONLY);
            connection.setBusyTimeout(2000);
            SQLite::Statement statement(connection, "SELECT COUNT(*) FROM LumContentPlayBackReport WHERE campaignId = ?1 "
                                                    "AND (?2 = 0 OR contentId = ?2)");
            statement.bind(1, layoutId);
            statement.bind(2, contentId);
            statement.executeStep();
            return statement.getColumn(0).getInt64();
        } catch (const SQLite::Exception&) {
            return 0;
        }
    }

    TestAppContext context{{{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}}};
    fakecms::FakeCmsServer server;
    std::unique_ptr<fakecms::ScheduleEndpoints> scheduleEndpoints;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
    platform::LocalTime menuStart;
};

TEST_F(PlayerWebEngineStartTest, TheWebEngineStartsWithTheFirstLayoutThatHasAWebRegion) {
    ASSERT_TRUE(fs::exists(PlayerProcess::Executable())) << PlayerProcess::Executable();
    PlayerProcess player(context.Root(), context.Root() / "player-output.log");
    const auto untilMenu = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(menuStart - platform::Clock::Current().LocalNow());
    };

    ASSERT_TRUE(PollUntil([&] { return PlaybackRows(kLobby) > 0; }, untilMenu() - 3s))
        << "the lobby did not play before the menu was due\n" << OutputTail();
    // None while the lobby plays, until the menu is built half a second before its start.
    EXPECT_FALSE(PollUntil([&] { return HasWebEngineChild(player.Pid()); }, untilMenu() - 1500ms))
        << "the web engine started during the lobby";

    EXPECT_TRUE(PollUntil([&] { return PlaybackRows(kMenu, kOffersPage) > 0; }, untilMenu() + 20s)) << OutputTail();
    EXPECT_TRUE(PollUntil([&] { return HasWebEngineChild(player.Pid()); }, 20s))
        << "no web engine for the offers page\n" << OutputTail();
    EXPECT_FALSE(player.HasExited()) << OutputTail();
}

}  // namespace
}  // namespace lumora::testing
