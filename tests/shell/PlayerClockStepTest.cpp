/*
 * Runs the real player as a child process against a fake server and checks that its playlist goes
 * on switching after its wall clock jumps an hour back. The fixture's constructor prepares the
 * server, the device's data and the clock file, so the test has to call Start before it can see
 * anything play. After that the test moves the clock by rewriting the file, and judges the player
 * by the playback rows in its database, the requests the server recorded and whether the process
 * still runs.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "PlayerProcess.h"
#include "ServedDevice.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LumExtensions.h"
#include "support/TestAppContext.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

constexpr std::int32_t kLobby = 11;
// Sets both the served durations and the time limit after the clock step, so the two change
// together.
constexpr int kItemSeconds = 3;
const fs::path kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

// The real player on an onboarded device whose server, a fake server in this process, serves the lobby
// layout from two hours ago for three hours, its first region switching between two items every three
// seconds. The player's wall clock is moved under it by libfaketime; its monotonic clock is not.
class PlayerClockStepTest : public ::testing::Test {
protected:
    PlayerClockStepTest() {
        WriteMediaKeysConfiguration(context.Context().Paths().configurationFile);
        fakecms::CustomerCatalog catalog = ServeSampleCustomerPlaying(server, kLobby, 3h);
        json::Json& playlist = catalog.layouts.at(kLobby)["regions"][0]["globalRegionContentPlaylistContents"];
        for (json::Json& item : playlist) item["durationInSeconds"] = kItemSeconds;
        const auto now = platform::Clock::Current().LocalNow();
        // Two hours back keeps the start in the past even after the clock step: a start of 10:00
        // served at 12:00 still lies before the 11:00 the player then sees.
        catalog.schedule["layouts"][0]["startDateTime"] =
            LumExtensions::ToLumDateTimeString(std::chrono::floor<std::chrono::seconds>(now - 2h));
        scheduleEndpoints = std::make_unique<fakecms::ScheduleEndpoints>(server, catalog);
        deviceEndpoints = ServeAlwaysOnDevice(server);
        StoreOnboardedDevice(server.BaseUrl());
        MoveWallClock("+0");
    }

    fs::path Home() const { return context.Root(); }

    // libfaketime reads the offset of the player's wall clock from this file.
    void MoveWallClock(const std::string& offset) const { std::ofstream(Home() / "faketime") << offset << "\n"; }

    void Start() {
        // A cache duration of 1 makes libfaketime read the offset file again after a second; with
        // its default of ten seconds the step could take effect too late for the checks that
        // follow it.
        player = std::make_unique<PlayerProcess>(
            Home(), Home() / "player-output.log", PlayerProcess::Executable(), PlayerProcess::Companion::None,
            std::vector<std::string>{"LD_PRELOAD=" + kFakeTime.string(),
                                     "FAKETIME_TIMESTAMP_FILE=" + (Home() / "faketime").string(),
                                     "FAKETIME_CACHE_DURATION=1", "FAKETIME_DONT_FAKE_MONOTONIC=1"});
    }

    // The item of the lobby played last by the proof-of-play rows; 0 while there is none.
    std::int64_t LastPlayedItem() const {
        try {
            // A read-only open does not create the file: it throws until the player has made its
            // database, and the catch turns that into "nothing played yet".
            SQLite::Database connection((Home() / "LocalState" / "SQLiteDB.sqlite").string(), SQLite::OPEN_READONLY);
            connection.setBusyTimeout(2000);
            SQLite::Statement query(connection,
                                    "SELECT contentId FROM LumContentPlayBackReport WHERE campaignId = ? AND "
                                    "regionId = 1101 ORDER BY contentLastPlayed DESC, rowid DESC LIMIT 1");
            query.bind(1, kLobby);
            return query.executeStep() ? query.getColumn(0).getInt64() : 0;
        } catch (const SQLite::Exception&) {
            return 0;
        }
    }

    // Whether the last played item changes twice within the time.
    bool SwitchesTwiceWithin(milliseconds timeout) const {
        // The item already playing is the starting point and does not count. With no row yet the
        // start is 0, so the first item counts as a change: readings 0, 5, 5, 6 give two.
        std::int64_t last = LastPlayedItem();
        int switches = 0;
        return PollUntil(
            [&] {
                const std::int64_t now = LastPlayedItem();
                if (now != 0 && now != last) ++switches;
                last = now;
                return switches >= 2;
            },
            timeout);
    }

    std::string OutputTail() const {
        std::ifstream input(Home() / "player-output.log", std::ios::binary);
        const std::string output{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
        return output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
    }

    // Destroyed in reverse order: the player goes first, then the endpoints, then the server they
    // were built on, and last the context whose root is the player's data folder.
    TestAppContext context{{{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}}};
    fakecms::FakeCmsServer server;
    std::unique_ptr<fakecms::ScheduleEndpoints> scheduleEndpoints;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
    std::unique_ptr<PlayerProcess> player;
};

TEST_F(PlayerClockStepTest, APlaylistKeepsSwitchingWhenTheWallClockIsSetAnHourBack) {
    ASSERT_TRUE(fs::exists(PlayerProcess::Executable())) << PlayerProcess::Executable();
    ASSERT_TRUE(fs::exists(kFakeTime)) << "tools/install-deps installs libfaketime";
    Start();
    ASSERT_TRUE(SwitchesTwiceWithin(60s)) << "the lobby never played\n" << OutputTail();
    // Counted before the step, so that a request made while the switches are being awaited counts
    // as well.
    const std::size_t timeRequests = server.RequestsTo("/time").size();

    MoveWallClock("-3600");
    // Two items of 3 seconds plus 4 to spare: (2 * 3 + 4) * 1000 = 10000 ms.
    EXPECT_TRUE(SwitchesTwiceWithin(milliseconds{(2 * kItemSeconds + 4) * 1000}))
        << "the playlist stopped switching\n" << OutputTail();
    EXPECT_TRUE(PollUntil([&] { return server.RequestsTo("/time").size() > timeRequests; }, 10s))
        << "the server's time was not asked again";
    EXPECT_FALSE(player->HasExited()) << OutputTail();
}

}  // namespace
}  // namespace lumora::testing
