/*
 * Stops real players with SIGTERM while a background thread keeps the disk busy, once during a
 * download and once during playback. Six rigs, each with its own folder, server and player, run
 * side by side on their own threads and report failures as text instead of asserting there. In a
 * rig, a stop method names the moment to wait for and StopWhen starts the player, waits,
 * terminates it and examines what is left. The test body then judges the collected failures and
 * the stored rows.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <chrono>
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
#include "fakecms/DeviceEndpoints.h"
#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/SettingsHelper.h"
#include "support/TempFolder.h"
#include "support/TestAppContext.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Stops of each player at each moment.
constexpr int kStopsEach = 2;
// With two stops each, six rigs make twelve stops for each moment.
constexpr int kRigs = 6;
constexpr std::int32_t kLayoutDueNow = 11;
// 8 MiB promised, of which the stalled answer delivers the first 1 MiB, so the download is still
// open when the stop comes.
constexpr std::size_t kEndlessMediumSize = 8 * 1024 * 1024;

// Tests the condition before the deadline, so one that already holds succeeds whatever the
// timeout.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Writes and syncs a file in a loop while it lives, so that the player's disk is busy.
class DiskLoad {
public:
    // The thread starts in this initializer and uses file_ and stop_, so thread_ must stay the
    // last member declared.
    explicit DiskLoad(fs::path file) : file_(std::move(file)), thread_([this] { Run(); }) {}
    // The thread has to be joined before the file is removed, or another pass of its loop could
    // create the file again.
    ~DiskLoad() {
        stop_ = true;
        thread_.join();
        fs::remove(file_);
    }

private:
    void Run() {
        const std::string block(256 * 1024, 'd');
        // One pass writes up to 16 blocks of 256 KiB, 4 MiB in all, syncing after each, and the
        // next pass truncates the file, so the load does not fill the disk. The inner loop checks
        // the flag as well, so the destructor waits for about one block.
        while (!stop_) {
            const int file = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Without a file there is no load, and the thread ends quietly; the stops still run.
            if (file < 0) return;
            for (int i = 0; i < 16 && !stop_; ++i) {
                if (::write(file, block.data(), block.size()) < 0) break;
                ::fdatasync(file);
            }
            ::close(file);
        }
    }

    fs::path file_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An onboarded device on a data folder of its own whose server, a fake server in this process, serves
// the lobby layout now; the real player runs on the folder and is stopped with SIGTERM. Every run adds a
// video to the layout whose download never ends: its answer stops after its first MiB.
class StopRig {
public:
    // The settings the player reads must be stored before the first start, and the stored device
    // needs the server's address.
    StopRig() {
        WriteMediaKeysConfiguration(context.Context().Paths().configurationFile);
        Serve();
        StoreOnboardedDevice(server.BaseUrl());
    }

    // Starts the player, waits until the moment has come, stops it; what went wrong, empty when nothing.
    std::string StopDuringADownload(int run) {
        const std::string medium = AddEndlessMedium(run);
        // The medium's id is new to this run, so the request list starts out empty and the first
        // entry comes from the player just started.
        return StopWhen([&] { return !server.RequestsTo("/media/" + medium).empty(); });
    }

    std::string StopDuringPlayback() {
        // Taken before the start, so rows of earlier runs do not count. A new row or a later play
        // of an old one shows that this run is playing.
        const Playback before = LastPlayback();
        return StopWhen([&] {
            const Playback now = LastPlayback();
            return now.rowid > before.rowid || now.lastPlayed > before.lastPlayed;
        });
    }

    std::int64_t PlaybackRows() const { return LastPlayback().rows; }

    // Proof-of-play and outage rows that end before they start.
    std::int64_t RowsEndingBeforeTheyStart() const {
        // An exception from an unreadable database is not caught here, unlike in LastPlayback.
        // Rows without an end compare as null in SQL and are not counted.
        SQLite::Database connection = Records();
        return connection
            .execAndGet("SELECT (SELECT COUNT(*) FROM LumContentPlayBackReport WHERE endTimeOfCampaign < "
                        "startTimeOfCampaign) + (SELECT COUNT(*) FROM ContentPlayBackError WHERE endTimeOfFailure < "
                        "startTimeOfFailure)")
            .getInt64();
    }

private:
    struct Playback {
        std::int64_t rows = 0;
        std::int64_t rowid = 0;
        std::int64_t lastPlayed = 0;
    };

    fs::path Home() const { return context.Root(); }
    fs::path Output() const { return Home() / "player-output.log"; }
    SQLite::Database Records() const {
        SQLite::Database connection((Home() / "LocalState" / "SQLiteDB.sqlite").string(), SQLite::OPEN_READONLY);
        // The player may be writing at the same time; a read waits up to two seconds for a lock.
        connection.setBusyTimeout(2000);
        return connection;
    }

    // The proof-of-play rows of the layout due now; none while the database cannot be read.
    Playback LastPlayback() const {
        try {
            SQLite::Database connection = Records();
            SQLite::Statement query(connection,
                                    "SELECT COUNT(*), IFNULL(MAX(rowid), 0), IFNULL(MAX(contentLastPlayed), 0) FROM "
                                    "LumContentPlayBackReport WHERE campaignId = ?");
            query.bind(1, kLayoutDueNow);
            query.executeStep();
            return {query.getColumn(0).getInt64(), query.getColumn(1).getInt64(), query.getColumn(2).getInt64()};
        } catch (const SQLite::Exception&) {
            // All zeros are never greater than an earlier mark, so a failed read during the wait
            // means another poll.
            return {};
        }
    }

    int LeftSockets() const {
        int sockets = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(PlayerProcess::RuntimeFolder(Home())))
            if (entry.is_socket()) ++sockets;
        return sockets;
    }

    std::string OutputTail() const {
        std::ifstream input(Output(), std::ios::binary);
        const std::string output{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
        // Keeps the last 3000 bytes, or everything when there is less; the file holds the output
        // of all runs on this folder.
        return output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
    }

    // The player is a local object, so the early returns also end and reap it. The text returned
    // is empty when all checks pass.
    std::string StopWhen(const std::function<bool()>& hasCome) {
        PlayerProcess player(Home(), Output());
        if (!WaitUntil(hasCome, 60s)) return "the moment to stop never came\n" + OutputTail();
        // Counted just before the signal; the player may still add rows while it stops, so
        // afterwards fewer is a loss and more is not.
        const std::int64_t rowsBeforeStop = PlaybackRows();
        const std::optional<int> status = player.Terminate(30s);
        if (!status) return "the player did not end\n" + OutputTail();
        // A handled SIGTERM ends in a normal exit. Dying from the signal itself is reported apart
        // from a nonzero exit status.
        if (!WIFEXITED(*status)) return "ended by signal " + std::to_string(WTERMSIG(*status)) + "\n" + OutputTail();
        if (WEXITSTATUS(*status) != 0) return "exit status " + std::to_string(WEXITSTATUS(*status)) + "\n" + OutputTail();
        if (PlaybackRows() < rowsBeforeStop) return "proof-of-play rows were lost";
        // A player that ends in order removes its socket; one that stays behind shows that the
        // shutdown was cut short.
        if (LeftSockets() > 0) return "the single-instance socket was left behind";
        return {};
    }

    // The layout's endless video of this run, in place of the one of the run before.
    std::string AddEndlessMedium(int run) {
        // A fresh copy of the base catalog, so the video of the run before is not carried along.
        fakecms::CustomerCatalog catalog = baseCatalog;
        // Run 0 gives content 200 and run 1 gives 201; a repeated id would already have requests
        // on record.
        const std::int32_t id = 200 + run;
        const std::string medium = std::to_string(id);
        json::Json video = catalog.contents.at(102);
        video["contentId"] = id;
        video["mediaUrl"] = server.BaseUrl() + "/media/" + medium;
        video["mediaSize"] = kEndlessMediumSize;
        catalog.media[medium] = fakecms::ServedFile{std::string(kEndlessMediumSize, 'v'), "video/x-msvideo"};
        AppendToFirstRegion(catalog, kLayoutDueNow, video);
        // The new catalog and the stall are set before the player starts, so its first schedule
        // and its first request for the medium already meet them.
        scheduleEndpoints->SetCatalog(catalog);
        fakecms::Fault endless;
        endless.stallAfter = 1024 * 1024;
        server.Fail("GET", "/media/" + medium, endless);
        return medium;
    }

    void Serve() {
        // The layout stays due for hours, well beyond the waits of all the stops. The catalog is
        // kept as the base that later runs copy.
        baseCatalog = ServeSampleCustomerPlaying(server, kLayoutDueNow, 3h);
        scheduleEndpoints = std::make_unique<fakecms::ScheduleEndpoints>(server, baseCatalog);
        deviceEndpoints = ServeAlwaysOnDevice(server);
    }

    TestAppContext context{{{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}}};
    fakecms::FakeCmsServer server;
    fakecms::CustomerCatalog baseCatalog;
    std::unique_ptr<fakecms::ScheduleEndpoints> scheduleEndpoints;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
};

// The test's parameter; it selects which of the rig's two stop methods is called.
enum class StopMoment { DuringADownload, DuringPlayback };

// Players side by side, each on its own data folder, stopped again and again at the moment, while
// the disk is busy; the failures of each player.
std::vector<std::vector<std::string>> StopEachPlayerRepeatedly(StopMoment moment,
                                                               std::vector<std::unique_ptr<StopRig>>& rigs) {
    // The load is declared after its folder and so destroyed first: its thread ends and its file
    // goes before the folder does. Both outlive the join below, so the disk is busy for every
    // stop.
    const testing::TempFolder loadFolder;
    const DiskLoad load(loadFolder.Path() / "disk-load.bin");
    // Sized before the threads start. Each thread touches the element and the rig of its own
    // index, so no lock is needed.
    std::vector<std::vector<std::string>> failures(rigs.size());
    std::vector<std::thread> runs;
    for (std::size_t rig = 0; rig < rigs.size(); ++rig)
        runs.emplace_back([&, rig] {
            for (int run = 0; run < kStopsEach; ++run) {
                const std::string failure = moment == StopMoment::DuringADownload
                                                ? rigs[rig]->StopDuringADownload(run)
                                                : rigs[rig]->StopDuringPlayback();
                if (!failure.empty()) failures[rig].push_back(failure);
            }
        });
    // All threads must have ended before failures is returned and the references they captured go
    // out of scope.
    for (std::thread& run : runs) run.join();
    return failures;
}

class PlayerStopTest : public ::testing::TestWithParam<StopMoment> {};

TEST_P(PlayerStopTest, AStopUnderDiskLoadEndsWithExitZeroKeepsTheRowsAndLeavesNoSocket) {
    ASSERT_TRUE(fs::exists(PlayerProcess::Executable())) << PlayerProcess::Executable();
    std::vector<std::unique_ptr<StopRig>> rigs;
    // The rigs are built one after another on the test's own thread; just the stops run in
    // parallel.
    for (int rig = 0; rig < kRigs; ++rig) rigs.push_back(std::make_unique<StopRig>());
    const std::vector<std::vector<std::string>> failures = StopEachPlayerRepeatedly(GetParam(), rigs);
    for (int rig = 0; rig < kRigs; ++rig) {
        // The message is evaluated on failure alone, so front() is not called on an empty list.
        EXPECT_TRUE(failures[rig].empty()) << "player " << rig << ": " << failures[rig].front();
        // Guards against an empty success: with no rows, neither the check for lost rows nor the
        // one below would prove anything. An unreadable database also gives 0 and fails here.
        EXPECT_GT(rigs[rig]->PlaybackRows(), 0);
        EXPECT_EQ(rigs[rig]->RowsEndingBeforeTheyStart(), 0) << "player " << rig;
    }
}

// Runs the test once per moment, on new rigs each time.
INSTANTIATE_TEST_SUITE_P(Moments, PlayerStopTest,
                         ::testing::Values(StopMoment::DuringADownload, StopMoment::DuringPlayback),
                         [](const ::testing::TestParamInfo<StopMoment>& info) {
                             // The returned text becomes the last part of the test's name, which
                             // may hold letters, digits and underscores but no spaces.
                             return info.param == StopMoment::DuringADownload ? "DuringADownload" : "DuringPlayback";
                         });

}  // namespace
}  // namespace lumora::testing
