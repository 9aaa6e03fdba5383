/*
 * Runs the real player as a child process against a fake server in this process, kills it at four
 * seeded moments and lets a fifth run finish. The kills share one data folder, so each start meets
 * what the killed run left behind: partial downloads, open playback rows and database logs. The
 * test notes those leftovers while no player runs, then compares them with what the fifth run
 * requests, plays and stores. State crosses between the two processes through the data folder and
 * the server's request log, which the fixture polls.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PlayerProcess.h"
#include "ServedDevice.h"
#include "download/ContentFiles.h"
#include "download/ContentStream.h"
#include "download/DownloadBookkeeping.h"
#include "download/PendingEncryptionList.h"
#include "fakecms/DeviceEndpoints.h"
#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/SettingsHelper.h"
#include "platform/SettingsContainer.h"
#include "support/TestAppContext.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// The same pair goes into this process's context and into the player's configuration file, so the
// test can decrypt what the child encrypted.
constexpr const char* kContentKey = "0123456789abcdef";
constexpr const char* kContentIv = "fedcba9876543210";
constexpr std::int32_t kLayoutDueNow = 11;
constexpr std::int32_t kLaterLayout = 12;
// Videos of the later layout, large enough that their download takes several attempts.
constexpr std::int32_t kLargeMediaIds[] = {107, 108, 109};
// 4 MiB is 4194304 bytes, so one eighth, the step between the cut answers, is 524288 bytes.
constexpr std::size_t kLargeMediaSize = 4 * 1024 * 1024;
// Each of the first answers for a large medium ends after one more eighth of it.
constexpr int kCutAnswers = 7;
// Seeds both the kill offsets and the bytes of the large videos, and is printed in the history of
// a failure.
constexpr unsigned kSeed = 20240611;

// Where in a run the player is killed: a random moment after its start, after its first request for
// the schedule, or after its first request for a large medium.
struct KillMoment {
    // Start counts from just before the spawn; the other two count from the moment the test
    // notices a new request of that kind in the server's log.
    enum class After { Start, ScheduleRequest, LargeMediaRequest };
    After after;
    // Offsets from the anchor, both inclusive: with 50ms and 1200ms the kill falls 50 to 1200 ms
    // after it.
    milliseconds earliest;
    milliseconds latest;
};

// The first start and the download of its sync, then a restart playing what it stored and a restart's
// sync (after the wait of a restart) into its download.
const std::vector<KillMoment> kKillMoments{
    {KillMoment::After::Start, 50ms, 1200ms},
    {KillMoment::After::LargeMediaRequest, 0ms, 2000ms},
    {KillMoment::After::Start, 200ms, 3000ms},
    {KillMoment::After::ScheduleRequest, 0ms, 3000ms},
};

// A point in the playback table to compare later rows with. Both values are needed because a
// restart may continue an old row, which moves its last play but not its rowid.
struct PlaybackMark {
    std::int64_t rowid = 0;
    std::int64_t lastPlayed = 0;
};

// Checks the condition before the clock, so a condition that already holds succeeds even with a
// zero timeout. The last check can come a little after the deadline, by one 20 ms sleep and the
// time the condition itself takes.
bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Gives 32 lower-case hexadecimal digits, the form the catalog's mediaHex gets below.
std::string Md5Hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex().toStdString();
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// run. The cast keeps the low eight bits of each number.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

// Read-write connections: after a kill, a read-only one cannot recover the write-ahead log ("attempt to
// write a readonly database").
std::string IntegrityOf(const fs::path& database) {
    SQLite::Database connection(database.string(), SQLite::OPEN_READWRITE);
    SQLite::Statement check(connection, "PRAGMA integrity_check");
    // A sound database yields the single row "ok". Problems come as one or more other rows, joined
    // here without separators, so a comparison with "ok" fails and shows them.
    std::string result;
    while (check.executeStep()) result += check.getColumn(0).getString();
    return result;
}

// An onboarded device on a fresh data folder whose server, the fake server in this process, serves the
// sample customer with the lobby layout due now and, later, the menu layout with three large videos. The
// real player runs on the folder as a child process.
class PlayerKillTest : public ::testing::Test {
protected:
    PlayerKillTest() {
        // The player reads its keys and device settings from the folder, so all of this has to be
        // in place before Start(). The stored device needs the server's address.
        WriteConfigurationFile();
        ServeCustomer();
        StoreOnboardedDevice();
    }

    fs::path Home() const { return context.Root(); }
    fs::path ContentFolder() const { return Home() / "LocalState" / C::CONTENT_FOLDER_NAME; }
    fs::path Database() const { return Home() / "LocalState" / "SQLiteDB.sqlite"; }

    // Replacing the pointer destroys the previous PlayerProcess after the new one has been
    // spawned, so the earlier player must already be killed or two would share the folder. The
    // output file is appended to, so it holds the output of every run.
    void Start() { player = std::make_unique<PlayerProcess>(Home(), Home() / "player-output.log"); }

    // Counts since the server began, over all runs; callers compare with a count taken earlier.
    // Any anchor other than ScheduleRequest gives the sum over the three large media.
    std::size_t RequestsFor(KillMoment::After anchor) const {
        if (anchor == KillMoment::After::ScheduleRequest) return server.RequestsTo("/schedule/101").size();
        std::size_t count = 0;
        for (const std::int32_t id : kLargeMediaIds) count += server.RequestsTo("/media/" + std::to_string(id)).size();
        return count;
    }

    // The latest row and the latest play of the proof-of-play table.
    PlaybackMark LastPlayback() const {
        // Meant for times when no player runs: opened read-write, it can recover the log that a
        // kill left.
        SQLite::Database connection(Database().string(), SQLite::OPEN_READWRITE);
        SQLite::Statement query(connection,
                                "SELECT IFNULL(MAX(rowid), 0), IFNULL(MAX(contentLastPlayed), 0) FROM "
                                "LumContentPlayBackReport");
        // An aggregate without GROUP BY returns one row even for an empty table, and IFNULL turns
        // its nulls into 0, so an empty table gives the mark {0, 0}.
        query.executeStep();
        return {query.getColumn(0).getInt64(), query.getColumn(1).getInt64()};
    }

    // The open proof-of-play rows of the layout that were added, or played again, after the mark. A start
    // carries on the rows a killed run left open.
    std::size_t OpenRowsPlayedAfter(const PlaybackMark& mark, std::int32_t layoutId) const {
        // Polled while the player is writing. A database that is locked for over two seconds or
        // cannot be opened yet counts as no rows, so the caller asks again.
        try {
            SQLite::Database connection(Database().string(), SQLite::OPEN_READONLY);
            connection.setBusyTimeout(2000);
            SQLite::Statement query(connection,
                                    "SELECT COUNT(*) FROM LumContentPlayBackReport WHERE campaignId = ? AND "
                                    "endTimeOfCampaign IS NULL AND (rowid > ? OR contentLastPlayed > ?)");
            // With a mark of rowid 5 and last play 1000, a new row 6 counts, and so does row 5
            // once its last play is 1200; row 5 still at 1000 does not.
            query.bind(1, layoutId);
            query.bind(2, mark.rowid);
            query.bind(3, mark.lastPlayed);
            query.executeStep();
            return static_cast<std::size_t>(query.getColumn(0).getInt64());
        } catch (const SQLite::Exception&) {
            return 0;
        }
    }

    // The last batch's outcome of a file; empty when it has none.
    static std::string DownloadStatusOf(const std::string& fileId) {
        // Reads the status the child process stores. A failed read is treated like a missing
        // entry, so a poll goes on instead of ending the test.
        try {
            const auto entries = LumUtility::ReadDownloadInfoStatus();
            if (!entries) return {};
            const auto found = std::ranges::find(*entries, fileId, &DownloadInfoRecord::FileId);
            return found == entries->end() ? std::string() : found->Status;
        } catch (const std::exception&) {
            return {};
        }
    }

    // A file downloaded by the last batch and one that batch found already present are equally
    // good here.
    static bool CountsAsStored(const std::string& fileId) {
        const std::string status = DownloadStatusOf(fileId);
        return status == C::DOWNLOAD_STATUS_DOWNLOADED_TEXT || status == C::DOWNLOAD_STATUS_EXISTING_TEXT;
    }

    // The status alone is not enough: the file must also exist under its bare id, the name it has
    // without the ".part" of a plain download.
    bool EveryMediumCountsAsStored() const {
        return std::ranges::all_of(media, [&](const auto& medium) {
            return CountsAsStored(medium.first) && fs::exists(ContentFolder() / medium.first);
        });
    }

    // The sizes of the plain downloads of the large media that are under way.
    std::map<std::string, std::uintmax_t> PartialDownloads() const {
        std::map<std::string, std::uintmax_t> sizes;
        for (const std::int32_t id : kLargeMediaIds) {
            const fs::path plain = ContentFolder() / (std::to_string(id) + ".part");
            // The error code overload makes a missing file an ordinary case. Empty files are left
            // out too, since they hold nothing to carry on from.
            std::error_code error;
            const std::uintmax_t size = fs::file_size(plain, error);
            if (!error && size > 0) sizes[std::to_string(id)] = size;
        }
        return sizes;
    }

    std::string PlayerOutputTail() const {
        std::ifstream input(Home() / "player-output.log", std::ios::binary);
        const std::string output{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
        // Keeps the last 4000 bytes: output of 10000 bytes is cut at 6000, and shorter output is
        // returned whole.
        return output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // player is killed before the endpoints, the server and the data folder it uses go away.
    TestAppContext context{{{"ENCRYPTION_PWD", kContentKey}, {"ENCRYPTION_SALT", kContentIv}}};
    fakecms::FakeCmsServer server;
    std::unique_ptr<fakecms::ScheduleEndpoints> scheduleEndpoints;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
    // The served bytes of every medium of the schedule, by file id.
    std::map<std::string, std::string> media;
    std::unique_ptr<PlayerProcess> player;

private:
    void WriteConfigurationFile() {
        const fs::path file = context.Context().Paths().configurationFile;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its permissions are narrowed to its owner.
        std::ofstream(file) << R"({"ENCRYPTION_PWD": ")" << kContentKey << R"(", "ENCRYPTION_SALT": ")" << kContentIv
                            << "\"}";
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }

    void StoreOnboardedDevice() {
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
        // The same device id as in the schedule below and in the "/schedule/101" path that
        // RequestsFor counts.
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{101});
        SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, std::string("token-of-onboarding"));
        SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
        SettingsHelper::AddSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, std::string("TESTDEVICE01"), false);
    }

    void ServeCustomer() {
        // The clock is read once and every schedule time derives from it, so the two layouts meet
        // exactly with no gap or overlap.
        const platform::LocalTime now = platform::Clock::Current().LocalNow();
        const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(now)};
        fakecms::ServeSampleCustomer(server, today);
        fakecms::CustomerCatalog catalog = fakecms::SampleCustomer(server.BaseUrl(), today);
        for (const std::int32_t id : kLargeMediaIds) AddLargeVideo(catalog, id);
        const auto text = [](platform::LocalTime moment) {
            return LumExtensions::ToLumDateTimeString(std::chrono::floor<std::chrono::seconds>(moment));
        };
        LayoutScheduleResult schedule;
        schedule.deviceId = 101;
        // The current layout runs from an hour ago to an hour ahead, far longer than the test's
        // waits, so it stays the one due while the later layout's videos download.
        schedule.layouts = std::vector<ScheduledLayout>{{71, "Sample week", kLayoutDueNow, text(now - 1h), text(now + 1h), 0},
                                                        {71, "Sample week", kLaterLayout, text(now + 1h), text(now + 2h), 0}};
        schedule.startDateTime = text(now - 1h);
        schedule.endDateTime = text(now + 2h);
        catalog.schedule = schedule;
        // Catalog names with a dot are skipped; what remains is keyed by bare file id, as in the
        // content folder. The large videos are included because they were added to the catalog
        // above.
        for (const auto& [name, file] : catalog.media)
            if (name.find('.') == std::string::npos) media[name] = file.bytes;
        scheduleEndpoints = std::make_unique<fakecms::ScheduleEndpoints>(server, catalog);
        deviceEndpoints = ServeAlwaysOnDevice(server);
        CutLargeMediaAnswers();
    }

    void AddLargeVideo(fakecms::CustomerCatalog& catalog, std::int32_t id) {
        const std::string fileId = std::to_string(id);
        const std::string bytes = RandomBytes(kLargeMediaSize, kSeed + static_cast<unsigned>(id));
        // Starts from a sample video's record so that fields not set here keep usable values. Size
        // and hash must be those of the generated bytes, because they describe the file the server
        // will send.
        json::Json content = catalog.contents.at(102);
        content["contentId"] = id;
        content["name"] = "Large video " + fileId;
        content["mediaUrl"] = server.BaseUrl() + "/media/" + fileId;
        content["mediaSize"] = bytes.size();
        content["mediaHex"] = Md5Hex(bytes);
        catalog.media[fileId] = fakecms::ServedFile{bytes, "video/x-msvideo"};
        AppendToFirstRegion(catalog, kLaterLayout, content);
    }

    // The first answers for each large medium end early, one more eighth of it each time, so that its
    // plain download grows over several attempts and runs.
    void CutLargeMediaAnswers() {
        for (const std::int32_t id : kLargeMediaIds) {
            for (int answer = kCutAnswers; answer >= 1; --answer) {
                fakecms::Fault cut = fakecms::Fault::Delay(150ms, 1);
                // The cut lengths run from 7 × 524288 = 3670016 bytes down to 524288, so none of
                // the seven answers is whole.
                cut.truncateAfter = kLargeMediaSize / (kCutAnswers + 1) * answer;
                server.Fail("GET", "/media/" + std::to_string(id), cut);
            }
        }
    }
};

TEST_F(PlayerKillTest, KilledAtRandomMomentsOfStartUpAndDownloadTheNextStartCarriesOnToAConsistentState) {
    ASSERT_TRUE(fs::exists(PlayerProcess::Executable())) << PlayerProcess::Executable();
    // One generator serves all kills, so the seed fixes the whole sequence of offsets. What the
    // player has reached by then still varies with the machine's speed.
    std::mt19937 random(kSeed);
    std::string history = "seed " + std::to_string(kSeed);
    for (const KillMoment& moment : kKillMoments) {
        // Taken before the start, so that requests of earlier runs cannot pass for the one this
        // run is waited for.
        const std::size_t requestsBefore = RequestsFor(moment.after);
        const Clock::time_point started = Clock::now();
        Start();
        Clock::time_point anchor = started;
        if (moment.after != KillMoment::After::Start) {
            ASSERT_TRUE(WaitUntil([&] { return RequestsFor(moment.after) > requestsBefore; }, 25s))
                << history << "\n" << PlayerOutputTail();
            anchor = Clock::now();
        }
        // The distribution includes both ends. The sleep is measured from the anchor, so time
        // spent on drawing the number does not delay the kill.
        std::uniform_int_distribution<milliseconds::rep> offset(moment.earliest.count(), moment.latest.count());
        std::this_thread::sleep_until(anchor + milliseconds{offset(random)});
        // A player that had already ended would make Kill() do nothing and the run would test no
        // kill at all.
        ASSERT_FALSE(player->HasExited()) << history << "\n" << PlayerOutputTail();
        player->Kill();
        history += "; killed " +
                   std::to_string(std::chrono::duration_cast<milliseconds>(Clock::now() - started).count()) +
                   " ms after its start (" + std::to_string(RequestsFor(KillMoment::After::LargeMediaRequest)) +
                   " large media requests so far)";
    }
    SCOPED_TRACE(history);
    // Read after the last kill and before the next start, when nothing changes the files. Without
    // a partial download the resume check further down would have nothing to check.
    const std::map<std::string, std::uintmax_t> partialDownloads = PartialDownloads();
    ASSERT_FALSE(partialDownloads.empty()) << "no kill left a partial download";

    // The last run gets whole answers.
    server.ClearFaults();
    // The number of earlier requests is also the index of the first new one: after 5 requests, the
    // last run's first is requests[5].
    std::map<std::string, std::size_t> requestsBeforeLastStart;
    for (const auto& [fileId, size] : partialDownloads)
        requestsBeforeLastStart[fileId] = server.RequestsTo("/media/" + fileId).size();
    const PlaybackMark beforeLastStart = LastPlayback();
    Start();
    // Playback of the stored layout must resume within 8 seconds, without waiting for the
    // downloads, which get 30. A failure here does not stop the test, so the download checks still
    // report.
    EXPECT_TRUE(WaitUntil([&] { return OpenRowsPlayedAfter(beforeLastStart, kLayoutDueNow) > 0; }, 8s))
        << PlayerOutputTail();
    ASSERT_TRUE(WaitUntil([&] { return EveryMediumCountsAsStored(); }, 30s)) << PlayerOutputTail();
    ASSERT_FALSE(player->HasExited()) << PlayerOutputTail();
    // Ends all writing before the files and databases are examined.
    player->Kill();

    for (const auto& [fileId, size] : partialDownloads) {
        const auto requests = server.RequestsTo("/media/" + fileId);
        ASSERT_GT(requests.size(), requestsBeforeLastStart[fileId]);
        // The first request must ask for exactly the missing rest: a partial file of 1572864 bytes
        // needs "bytes=1572864-". The assertion before it keeps the index within the list.
        EXPECT_EQ(requests[requestsBeforeLastStart[fileId]].Header("Range"), "bytes=" + std::to_string(size) + "-")
            << "the last start did not carry on the plain download of content " << fileId;
    }
    for (const auto& [fileId, bytes] : media) {
        // Decrypts in this process with the shared keys, so a file joined wrongly from several
        // attempts shows up as different bytes.
        const LumUtility::ContentStream stored = LumUtility::GetContentStream(fileId);
        ASSERT_TRUE(stored.bytes.has_value()) << "content " << fileId << " does not decrypt";
        // Compared inside EXPECT_TRUE, which keeps megabytes of binary data out of the failure
        // message.
        EXPECT_TRUE(*stored.bytes == bytes) << "content " << fileId << " decrypts to " << stored.bytes->size()
                                            << " bytes, the server's has " << bytes.size();
    }
    const std::vector<std::string> pendingEncryptions = PendingEncryptionList::ReadSetting();
    // Looks at what lies beside the finished media. A file may stay if it awaits encryption,
    // belongs to a stored document, or its content does not count as stored.
    for (const fs::directory_entry& entry : fs::directory_iterator(ContentFolder())) {
        const std::string name = entry.path().filename().string();
        if (media.contains(name)) continue;
        // The leading digits name the content: "108.part" gives "108". A name of digits alone is
        // kept whole, since substr accepts npos as a length.
        const std::string fileId = name.substr(0, name.find_first_not_of("0123456789"));
        const bool awaitsEncryption =
            name.ends_with(".part") && std::ranges::find(pendingEncryptions, fileId) != pendingEncryptions.end();
        // A stored document keeps its plain copy and the page folder (and its lock) made from it.
        const bool documentPages = name == ContentFiles::DocumentCopyName(fileId) ||
                                   name.starts_with(fileId + "_doc") || name.starts_with(fileId + "_ppt");
        EXPECT_TRUE(awaitsEncryption || documentPages || !CountsAsStored(fileId))
            << "leftover " << name << " beside a content that counts as stored";
    }
    // Five runs and five kills have gone over these two databases; both must still be sound.
    EXPECT_EQ(IntegrityOf(Database()), "ok");
    EXPECT_EQ(IntegrityOf(context.Context().Paths().settingsFile), "ok");
    // A container opened anew reads the address from the file, which shows that the settings
    // survived and not just that the database is well formed.
    const platform::SettingsContainer settings(context.Context().Paths().settingsFile);
    EXPECT_EQ(platform::ToText(settings.Get(C::API_BASE_URL)), server.BaseUrl());
}

}  // namespace
}  // namespace lumora::testing
