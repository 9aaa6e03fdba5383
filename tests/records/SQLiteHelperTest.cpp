/*
 * Checks the database layer against a real file: its schema, recovery from damaged files, bound
 * values, and writing from several threads. The tests expect the tables to exist when their body
 * starts. Writes go mostly through SQLiteHelper or LogManager, while several checks open their own
 * connection on DB_PATH to see what is really in the file. Log lines that come through LogHelper
 * are written in the background, so they have to be awaited before they are read.
 */
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "records/DatabaseFixture.h"
#include "records/LogManager.h"

namespace lumora {
namespace {

using Columns = std::vector<std::pair<std::string, std::string>>;

// Holds each table's columns as name and declared type. The columns are vectors, so their order
// counts in the comparison, and a change to a table's definition has to be repeated here.
const std::map<std::string, Columns>& ExpectedSchema() {
    static const std::map<std::string, Columns> schema = {
        {"LumContentPlayBackReport",
         {{"startTimeOfCampaign", "BIGINT"},
          {"endTimeOfCampaign", "BIGINT"},
          {"planogramId", "INTEGER"},
          {"campaignId", "INTEGER"},
          {"regionId", "INTEGER"},
          {"contentId", "INTEGER"},
          {"playbackStatus", "VARCHAR(20)"},
          {"contentLastPlayed", "BIGINT"},
          {"reasonForFailure", "VARCHAR(250)"},
          {"widgetType", "VARCHAR(60)"},
          {"CurrentlyPlaying", "BOOLEAN"},
          {"ExpectedEndTimeOfCampaign", "VARCHAR(60)"},
          {"tpappId", "INTEGER"}}},
        {"PanelIdStatus",
         {{"panelId", "INTEGER"},
          {"panelStatus", "VARCHAR(100)"},
          {"panelAdditionalInfo", "VARCHAR(250)"},
          {"isAudioEnabled", "BOOLEAN"},
          {"timestamp", "BIGINT"},
          {"timeZone", "VARCHAR(60)"}}},
        {"LumDataCollection",
         {{"lastSyncTime", "BIGINT"},
          {"ipAddress", "VARCHAR(100)"},
          {"deviceEncounteredError", "BOOLEAN"},
          {"isDeviceAudioEnabled", "BOOLEAN"},
          {"timeOfStatus", "BIGINT"},
          {"isDeviceDown", "BOOLEAN"},
          {"currentBuildVersion", "VARCHAR(60)"},
          {"timeZone", "VARCHAR(60)"},
          {"deviceAdditionalInfo", "VARCHAR(250)"}}},
        {"DeviceOnOffTime",
         {{"startTime", "VARCHAR(60)"}, {"lastCheckTime", "VARCHAR(60)"}, {"closeTime", "VARCHAR(60)"}}},
        {"DeviceError",
         {{"errorCode", "INTEGER"},
          {"errorDescription", "VARCHAR(250)"},
          {"timestamp", "BIGINT"},
          {"url", "VARCHAR(250)"},
          {"contentId", "INTEGER"},
          {"panelId", "INTEGER"}}},
        {"LogData", {{"LogTime", "VARCHAR(60)"}, {"LogMessage", "TEXT"}}},
        {"ContentPlayBackError",
         {{"startTimeOfFailure", "BIGINT"}, {"endTimeOfFailure", "BIGINT"}, {"reasonForFailure", "VARCHAR(100)"}}},
        {"TPAPlayBack", {{"tpAppId", "INTEGER"}, {"tpaStartTime", "BIGINT"}, {"tpaEndTime", "BIGINT"}}},
        {"LumDataCollectionConfig",
         {{"configDate", "BIGINT"},
          {"panelOnTime", "VARCHAR(60)"},
          {"panelOffTime", "VARCHAR(60)"},
          {"timeZone", "VARCHAR(60)"}}},
    };
    return schema;
}

// Every object of the file: tables with their columns, and anything else by type and name.
std::map<std::string, Columns> ActualSchema() {
    // SQLiteCpp opens read-only by default, so a missing file throws here instead of being created
    // empty.
    SQLite::Database database(SQLiteHelper::DB_PATH().string());
    std::map<std::string, Columns> schema;
    SQLite::Statement objects(database, "SELECT type, name FROM sqlite_master ORDER BY name");
    while (objects.executeStep()) {
        const std::string type = objects.getColumn(0).getString();
        const std::string name = objects.getColumn(1).getString();
        // An index or trigger gets a key such as "index name", which the expected schema does not
        // have, so an extra object fails the comparison. The lookup also creates the entry, so an
        // object without columns still shows up.
        Columns& columns = schema[type == "table" ? name : type + " " + name];
        SQLite::Statement info(database, "SELECT name, type, pk, \"notnull\", dflt_value FROM pragma_table_info(?)");
        info.bind(1, name);
        while (info.executeStep()) {
            // The comparison covers names and types only, so these checks add that no column is
            // part of a primary key, is declared NOT NULL or has a default.
            EXPECT_EQ(info.getColumn(2).getInt(), 0) << name;
            EXPECT_EQ(info.getColumn(3).getInt(), 0) << name;
            EXPECT_TRUE(info.getColumn(4).isNull()) << name;
            columns.emplace_back(info.getColumn(0).getString(), info.getColumn(1).getString());
        }
    }
    return schema;
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    // Truncating drops the previous content, so an empty string leaves a file of zero bytes.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class SQLiteHelperTest : public testing::DatabaseFixture {};

// The row added between the two schema checks has to survive the second Initialize, which shows
// that existing tables are kept and not recreated.
TEST_F(SQLiteHelperTest, CreatesExactlyTheNineTablesAndASecondStartChangesNothing) {
    EXPECT_EQ(ActualSchema(), ExpectedSchema());

    LogManager::AddLog("kept");
    SQLiteHelper::Initialize();
    EXPECT_EQ(ActualSchema(), ExpectedSchema());
    ASSERT_EQ(LogManager::GetLog().size(), 1u);
}

// An empty file is rebuilt without leaving a copy. 4096 bytes of 'x' lack the SQLite header, so
// that file is set aside byte for byte as ".corrupt" and one log line reports it.
TEST_F(SQLiteHelperTest, EmptyAndCorruptFilesAreRecreatedWithALogLine) {
    const std::filesystem::path database = SQLiteHelper::DB_PATH();
    for (const std::string& content : {std::string(), std::string(4096, 'x')}) {
        // Clears a copy from an earlier round, so the checks below see only what this round
        // leaves. Removing a file that does not exist is no error.
        std::filesystem::remove(database.string() + ".corrupt");
        // As at a start: no connection is open on the damaged file.
        SQLiteHelper::Close();
        WriteBytes(database, content);
        SQLiteHelper::Initialize();
        // The line about the damaged file is queued, so reading the log without this wait could
        // find it empty.
        LogHelper::WaitUntilIdle();

        EXPECT_EQ(ActualSchema(), ExpectedSchema());
        if (content.empty()) {
            EXPECT_FALSE(std::filesystem::exists(database.string() + ".corrupt"));
            continue;
        }
        EXPECT_EQ(ReadBytes(database.string() + ".corrupt"), content);
        const auto lines = LogManager::GetLog();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].LogMessage.find("unreadable"), std::string::npos) << lines[0].LogMessage;
    }
}

// Pasted into the statement, the apostrophe would end the string literal and the rest would be
// read as SQL. Comparing the whole text also shows that the line breaks, including the last one,
// are kept.
TEST_F(SQLiteHelperTest, ValuesAreBoundSoAnyTextRoundTrips) {
    const std::string text = "it's; DROP TABLE LogData; --\r\n\"quoted\"\n";
    LogManager::AddLog(text);
    const auto lines = LogManager::GetLog();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].LogMessage, text);
}

TEST_F(SQLiteHelperTest, HasRecordsAndReadsOfAnEmptyTable) {
    EXPECT_FALSE(SQLiteHelper::HasRecords(LumTable::TPAPlayBack));
    EXPECT_FALSE(SQLiteHelper::HasRecords(LumTable::TPAPlayBack, "tpAppId = ?", {std::int64_t{1}}));
    EXPECT_TRUE(SQLiteHelper::GetRecordsFromTable(LumTable::TPAPlayBack).empty());

    SQLiteHelper::ExecuteCommand("INSERT INTO TPAPlayBack (tpAppId, tpaStartTime) VALUES (?, ?)",
                                 {std::int64_t{1}, std::int64_t{5}});
    // A condition of blanks alone counts as no condition, so the row is found.
    EXPECT_TRUE(SQLiteHelper::HasRecords(LumTable::TPAPlayBack, "  ", {}));
    EXPECT_FALSE(SQLiteHelper::HasRecords(LumTable::TPAPlayBack, "tpAppId = ?", {std::int64_t{2}}));
    const auto rows = SQLiteHelper::GetRecordsFromTable(LumTable::TPAPlayBack);
    ASSERT_EQ(rows.size(), 1u);
    // The row has four fields for three columns: the rowid comes first, then the app id 1 and the
    // start 5. The end time was left out of the insert, so it is NULL and reads as an empty
    // optional.
    EXPECT_EQ(rows[0],
              (SqlRow{SqlField{std::int64_t{1}}, SqlField{std::int64_t{1}}, SqlField{std::int64_t{5}}, std::nullopt}));
}

TEST_F(SQLiteHelperTest, ASecondWriterWaitsForTheFirstInsteadOfFailing) {
    SQLite::Database holder = SQLiteHelper::GetSqliteConnection();
    // IMMEDIATE takes the write lock at once. A deferred transaction would take it only at its
    // first write, and the other writer would not have to wait.
    auto transaction = std::make_unique<SQLite::Transaction>(holder, SQLite::TransactionBehavior::IMMEDIATE);
    auto writer = std::async(std::launch::async, [] { LogManager::AddLog("waited"); });
    // Being still unfinished after 300 ms shows that the writer waits. This is no ASSERT, because
    // an early return would destroy the future first, and its destructor waits for the writer
    // while the transaction still holds the lock.
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    transaction->commit();
    transaction.reset();
    // Rethrows an exception from the writer, so a write that failed instead of waiting fails the
    // test.
    writer.get();
    EXPECT_EQ(LogManager::GetLog().size(), 1u);
}

// Eight threads insert 40 rows each, so 320 rows must be there at the end. A lost insert shows up
// in the count.
TEST_F(SQLiteHelperTest, WritersOfManyThreadsShareOneConnectionInWalMode) {
    constexpr int kThreads = 8;
    constexpr int kRowsEach = 40;
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread)
        writers.emplace_back([thread] {
            for (int row = 0; row < kRowsEach; ++row)
                SQLiteHelper::ExecuteCommand("INSERT INTO TPAPlayBack (tpAppId, tpaStartTime) VALUES (?, ?)",
                                             {std::int64_t{thread}, std::int64_t{row}});
        });
    // The joins come before the count, so no insert is still under way when the rows are counted.
    for (auto& writer : writers) writer.join();

    // WAL mode is stored in the database file, so a separate connection can see it.
    SQLite::Database reader(SQLiteHelper::DB_PATH().string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(reader.execAndGet("PRAGMA journal_mode").getString(), "wal");
    EXPECT_EQ(reader.execAndGet("SELECT COUNT(*) FROM TPAPlayBack").getInt(), kThreads * kRowsEach);
}

// After the file is replaced, the next write has to reach the new file and not a connection to the
// old one.
TEST_F(SQLiteHelperTest, AFileRemovedAndCreatedAnewIsTheOneWritten) {
    LogManager::AddLog("before");
    // The side files go too, since a "-wal" left behind belongs to the old database and not to the
    // new one.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(SQLiteHelper::DB_PATH().string() + suffix);
    // The connection is a temporary and closes at the end of the statement, before the next log
    // line is written.
    SQLite::Database(SQLiteHelper::DB_PATH().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE LogData (LogTime VARCHAR(60), LogMessage TEXT)");
    LogManager::AddLog("after");

    SQLite::Database reader(SQLiteHelper::DB_PATH().string(), SQLite::OPEN_READONLY);
    // Joins the messages of all rows, so a row carried over would give "before,after" and fail the
    // comparison.
    EXPECT_EQ(reader.execAndGet("SELECT group_concat(LogMessage) FROM LogData").getString(), "after");
}

}  // namespace
}  // namespace lumora
