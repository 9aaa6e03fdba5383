#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PlayerProcess.h"
#include "ServedDevice.h"
#include "fakecms/ScheduleEndpoints.h"
#include "support/TestAppContext.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int32_t kLayout = 11;
// The pictures of the layout's main region; the player dies opening the second.
constexpr std::int32_t kNeighbour = 104;
constexpr std::int32_t kCrashing = 101;
constexpr const char* kCrashHookEntry = "LUMORA_TEST_CRASH_OPENING=";

// Polls the condition for at most the timeout (more on a busy machine, which sleeps longer).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    for (auto waited = 0ms; !condition(); waited += 50ms) {
        if (waited > timeout) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// An onboarded device whose server, the fake server in this process, plays the lobby layout now with
// two pictures in its main region; the real player runs on the data folder as a child process, made
// to die as it opens the second picture.
class PlayerCrashGuardTest : public ::testing::Test {
protected:
    PlayerCrashGuardTest() {
        WriteMediaKeysConfiguration(context.Context().Paths().configurationFile);
        fakecms::CustomerCatalog catalog = ServeSampleCustomerPlaying(server, kLayout, 2h);
        json::Json& playlist = catalog.layouts.at(kLayout)["regions"][0]["globalRegionContentPlaylistContents"];
        json::Json crashing = playlist[0];
        crashing["contentId"] = kCrashing;
        crashing["order"] = 2;
        crashing["durationInSeconds"] = 2;
        json::Json neighbour = crashing;
        neighbour["contentId"] = kNeighbour;
        // Long enough that the neighbour has opened, even on a busy machine, before the next item is.
        neighbour["durationInSeconds"] = 6;
        neighbour["contentVersionId"] = catalog.contents.at(kNeighbour)["contentVersion"];
        neighbour["order"] = 1;
        playlist = json::Json::array({neighbour, crashing});
        scheduleEndpoints = std::make_unique<fakecms::ScheduleEndpoints>(server, catalog);
        deviceEndpoints = ServeAlwaysOnDevice(server);
        StoreOnboardedDevice(server.BaseUrl());
    }
    ~PlayerCrashGuardTest() override { player.reset(); }

    void Start() {
        player = std::make_unique<PlayerProcess>(context.Root(), context.Root() / "player-output.log",
                                                 PlayerProcess::Executable(), PlayerProcess::Companion::None,
                                                 std::vector<std::string>{kCrashHookEntry + std::to_string(kCrashing)});
    }

    std::string Output() const {
        std::ifstream input(context.Root() / "player-output.log", std::ios::binary);
        return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    }
    std::string OutputTail() const { return testing::OutputTail(context.Root() / "player-output.log"); }

    // How many rows of the query the player's database holds; 0 while it cannot be read.
    std::int64_t Count(const std::string& query, std::int32_t contentId, const std::string& text) const {
        try {
            SQLite::Database connection((context.Root() / "LocalState" / "SQLiteDB.sqlite").string(), SQLite::OPEN_READONLY);
            connection.setBusyTimeout(2000);
            SQLite::Statement statement(connection, query);
            statement.bind(1, contentId);
            statement.bind(2, text);
            statement.bind(3, since);
            statement.executeStep();
            return statement.getColumn(0).getInt64();
        } catch (const SQLite::Exception&) {
            return 0;
        }
    }
    // Rows of the layout played since the mark.
    std::int64_t PlaybackRows(std::int32_t contentId, const std::string& statusAndReason) const {
        return Count("SELECT COUNT(*) FROM LumContentPlayBackReport WHERE campaignId = 11 AND contentId = ?1 AND "
                     "playbackStatus || ' ' || reasonForFailure LIKE ?2 AND contentLastPlayed >= ?3",
                     contentId, statusAndReason);
    }
    std::int64_t DeviceErrors(std::int32_t contentId, const std::string& description) const {
        return Count("SELECT COUNT(*) FROM DeviceError WHERE contentId = ?1 AND errorDescription LIKE ?2 AND "
                     "timestamp >= ?3",
                     contentId, description);
    }
    void MarkNow() {
        since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count();
    }

    TestAppContext context{{{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}}};
    fakecms::FakeCmsServer server;
    std::unique_ptr<fakecms::ScheduleEndpoints> scheduleEndpoints;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
    std::unique_ptr<PlayerProcess> player;
    // Unix milliseconds.
    std::int64_t since = 0;
};

TEST_F(PlayerCrashGuardTest, AfterACrashWhileOpeningAnItemTheRestartSkipsItAndPlaysTheRest) {
    ASSERT_TRUE(fs::exists(PlayerProcess::Executable())) << PlayerProcess::Executable();
    Start();
    ASSERT_TRUE(WaitUntil([&] { return player->HasExited(); }, 45s)) << OutputTail();
    EXPECT_FALSE(player->ExitCode()) << "the player was to die by a signal";

    // The hook is still set: the item is not opened again, and the neighbour plays.
    MarkNow();
    Start();
    ASSERT_TRUE(WaitUntil([&] { return PlaybackRows(kCrashing, "NO Skipped for this run%") == 1; }, 30s)) << OutputTail();
    EXPECT_TRUE(WaitUntil([&] { return PlaybackRows(kNeighbour, "YES ") == 1; }, 20s)) << OutputTail();
    EXPECT_EQ(DeviceErrors(kCrashing, "%content 101 of layout 11%"), 1);
    EXPECT_NE(Output().find("CrashGuard.Start: the last run ended while it opened content 101 of layout 11"),
              std::string::npos);
    EXPECT_FALSE(player->HasExited()) << OutputTail();
}

}  // namespace
}  // namespace lumora::testing
