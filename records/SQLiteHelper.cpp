/*
 * Runs the SQL for the local records and keeps the database file usable. Commands and queries end
 * in Execute, Read or AnyRow, which hand a lambda to the shared connection; it takes the lock,
 * opens or reopens the file if needed and runs the lambda before letting go. Initialize closes
 * that connection, makes sure the file exists and creates the tables, and it replaces an unusable
 * file once. GetSqliteConnection stands apart: its connection does not take turns with the shared
 * one.
 */
#include "records/SQLiteHelper.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "foundation/JsonRecord.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"

namespace lumora {

namespace {

constexpr int kBusyTimeoutMilliseconds = 30'000;

// Column order is part of the contract: GetRecordsFromTable selects * and RowReader reads by
// position, so a column moved here shifts the values. IF NOT EXISTS leaves a table that is already
// there untouched, so a column added here does not reach an existing database.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS LumContentPlayBackReport (startTimeOfCampaign BIGINT, endTimeOfCampaign BIGINT, "
    "planogramId INTEGER, campaignId INTEGER, regionId INTEGER, contentId INTEGER, playbackStatus VARCHAR(20), "
    "contentLastPlayed BIGINT, reasonForFailure VARCHAR(250), widgetType VARCHAR(60), CurrentlyPlaying BOOLEAN, "
    "ExpectedEndTimeOfCampaign VARCHAR(60), tpappId INTEGER)",
    "CREATE TABLE IF NOT EXISTS PanelIdStatus (panelId INTEGER, panelStatus VARCHAR(100), panelAdditionalInfo "
    "VARCHAR(250), isAudioEnabled BOOLEAN, timestamp BIGINT, timeZone VARCHAR(60))",
    "CREATE TABLE IF NOT EXISTS LumDataCollection (lastSyncTime BIGINT, ipAddress VARCHAR(100), "
    "deviceEncounteredError BOOLEAN, isDeviceAudioEnabled BOOLEAN, timeOfStatus BIGINT, isDeviceDown BOOLEAN, "
    "currentBuildVersion VARCHAR(60), timeZone VARCHAR(60), deviceAdditionalInfo VARCHAR(250))",
    "CREATE TABLE IF NOT EXISTS DeviceOnOffTime (startTime VARCHAR(60), lastCheckTime VARCHAR(60), closeTime "
    "VARCHAR(60))",
    "CREATE TABLE IF NOT EXISTS DeviceError (errorCode INTEGER, errorDescription VARCHAR(250), timestamp BIGINT, "
    "url VARCHAR(250), contentId INTEGER, panelId INTEGER)",
    "CREATE TABLE IF NOT EXISTS LogData (LogTime VARCHAR(60), LogMessage TEXT)",
    "CREATE TABLE IF NOT EXISTS ContentPlayBackError (startTimeOfFailure BIGINT, endTimeOfFailure BIGINT, "
    "reasonForFailure VARCHAR(100))",
    "CREATE TABLE IF NOT EXISTS TPAPlayBack (tpAppId INTEGER, tpaStartTime BIGINT, tpaEndTime BIGINT)",
    "CREATE TABLE IF NOT EXISTS LumDataCollectionConfig (configDate BIGINT, panelOnTime VARCHAR(60), panelOffTime "
    "VARCHAR(60), timeZone VARCHAR(60))",
};

void Bind(SQLite::Statement& statement, const std::vector<SqlValue>& values) {
    // SQL parameters count from 1, and the values must come in the order of the placeholders.
    int index = 1;
    for (const SqlValue& value : values) {
        std::visit(
            [&](const auto& item) {
                using T = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    // Binding an index without a value sets the parameter to NULL.
                    statement.bind(index);
                } else {
                    statement.bind(index, item);
                }
            },
            value);
        ++index;
    }
}

std::optional<SqlField> ReadColumn(const SQLite::Column& column) {
    // The type is that of the stored value, not of the declared column, so one column can give
    // different alternatives from row to row. Text and blobs both take the default branch.
    switch (column.getType()) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            return SqlField{column.getInt64()};
        case SQLITE_FLOAT:
            return SqlField{column.getDouble()};
        default:
            return SqlField{column.getString()};
    }
}

// The one connection of the process, opened on first use in WAL mode with full syncs, so a row is
// durable once its statement returns. It is reopened when the file at the path is another one
// (another local folder, or the file removed and created anew); statements take turns on it.
class SharedConnection {
public:
    // The lock is held until the callable returns, so the callable must not call With or Close
    // itself: the mutex is not recursive. Its result has to be a value that does not depend on the
    // connection or on a statement.
    template <typename Use>
    auto With(Use&& use) {
        const std::filesystem::path path = SQLiteHelper::DB_PATH();
        const std::lock_guard lock(mutex_);
        // The path comparison catches a changed local folder; the file comparison catches a file
        // replaced under the same path.
        if (!database_ || path != path_ || !IsSameFile(path)) Open(path);
        return use(*database_);
    }

    // Does nothing when no connection is open. The next With opens one again.
    void Close() {
        const std::lock_guard lock(mutex_);
        database_.reset();
    }

private:
    // Device and inode together identify a file. Without this check, a connection to a deleted
    // file would go on writing into it and the rows would be lost. A missing file counts as
    // different, so With opens, and thereby creates, a new one.
    bool IsSameFile(const std::filesystem::path& path) const {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_;
    }

    // The new connection is stored last. When a step before that throws, database_ stays empty and
    // the next With tries again.
    void Open(const std::filesystem::path& path) {
        database_.reset();
        auto database = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                           kBusyTimeoutMilliseconds);
        database->exec("PRAGMA journal_mode=WAL");
        database->exec("PRAGMA synchronous=FULL");
        struct stat status {};
        // The identity is read after opening, because opening may have just created the file.
        if (::stat(path.c_str(), &status) != 0) throw std::runtime_error("the local database vanished on opening");
        device_ = status.st_dev;
        inode_ = status.st_ino;
        path_ = path;
        database_ = std::move(database);
    }

    std::mutex mutex_;
    std::unique_ptr<SQLite::Database> database_;
    std::filesystem::path path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

SharedConnection& Connection() {
    static SharedConnection connection;
    return connection;
}

int Execute(const std::string& query, const std::vector<SqlValue>& values) {
    return Connection().With([&](SQLite::Database& connection) {
        SQLite::Statement statement(connection, query);
        Bind(statement, values);
        // Gives the number of changed rows; a statement that yields rows makes exec throw.
        return statement.exec();
    });
}

// Copies the whole result before the lock is released, so callers hold no open statement. No match
// gives an empty list.
std::vector<SqlRow> Read(const std::string& query, const std::vector<SqlValue>& values) {
    return Connection().With([&](SQLite::Database& connection) {
        SQLite::Statement statement(connection, query);
        Bind(statement, values);
        std::vector<SqlRow> rows;
        const int columns = statement.getColumnCount();
        while (statement.executeStep()) {
            SqlRow& row = rows.emplace_back();
            row.reserve(columns);
            for (int i = 0; i < columns; ++i) row.push_back(ReadColumn(statement.getColumn(i)));
        }
        return rows;
    });
}

bool AnyRow(const std::string& query, const std::vector<SqlValue>& values) {
    return Connection().With([&](SQLite::Database& connection) {
        SQLite::Statement statement(connection, query);
        Bind(statement, values);
        // One step is enough: it tells whether a first row exists, and the rest are not read.
        return statement.executeStep();
    });
}

bool IsBlank(std::string_view text) {
    // The cast is needed because isspace is undefined for negative char values, which bytes of
    // UTF-8 text can be. Empty text counts as blank.
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// Separates a damaged file from passing trouble such as a locked database or a full disk. Only
// damage makes CreateSchema return false; other errors are thrown on, so Initialize does not move
// a good file aside.
bool IsNotADatabase(const SQLite::Exception& failure) {
    const int code = failure.getErrorCode();
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Creates the tables and checks the file; false when it is not a usable database.
bool CreateSchema() {
    try {
        for (const char* statement : kSchema) Execute(statement, {});
        const auto check = Read("PRAGMA quick_check", {});
        // quick_check gives the single row "ok" when it finds nothing, otherwise rows that
        // describe the problems.
        return !check.empty() && check.front().front() == SqlField{std::string("ok")};
    } catch (const SQLite::Exception& failure) {
        if (IsNotADatabase(failure)) return false;
        throw;
    }
}

// Moves the unusable file and its journals aside, so a fresh file takes its place.
void MoveAside(const std::filesystem::path& database) {
    // An open connection would go on using the renamed file, so it has to end first.
    Connection().Close();
    const std::filesystem::path kept = database.string() + ".corrupt";
    // The journals move along under matching names, such as "SQLiteDB.sqlite-wal" to
    // "SQLiteDB.sqlite.corrupt-wal", so they stay paired with the kept file and do not lie beside
    // the new one. The rename replaces an earlier kept file of the same name.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const std::filesystem::path file = database.string() + suffix;
        if (std::filesystem::exists(file)) std::filesystem::rename(file, kept.string() + suffix);
    }
}

bool EnsureFile() {
    if (LumUtility::AddFileToLocal(LumConstants::SQLITE_DB_FILE)) return true;
    LogHelper::LogMessage(std::string("Local database \"") + LumConstants::SQLITE_DB_FILE +
                          "\" could not be created; records are not kept");
    return false;
}

}  // namespace

std::filesystem::path SQLiteHelper::DB_PATH() { return LumUtility::LocalFolder() / LumConstants::SQLITE_DB_FILE; }

void SQLiteHelper::Initialize() {
    try {
        const std::filesystem::path database = DB_PATH();
        // Has to be found out before EnsureFile creates the file. An empty file holds no table yet
        // and counts as new; the flag only decides on the log line.
        const bool isNew = !std::filesystem::exists(database) || std::filesystem::file_size(database) == 0;
        Connection().Close();
        if (!EnsureFile()) return;
        if (CreateSchema()) {
            if (isNew)
                LogHelper::LogMessage(std::string("Local database \"") + LumConstants::SQLITE_DB_FILE + "\" created");
            return;
        }
        // Reached only for a damaged file. There is one second attempt; when that fails too, the
        // error is logged below and Initialize returns.
        MoveAside(database);
        if (!EnsureFile()) return;
        if (!CreateSchema()) throw std::runtime_error("the new local database is unusable");
        LogHelper::LogMessage(std::string("Local database \"") + LumConstants::SQLITE_DB_FILE +
                              "\" was unreadable; kept as \"" + LumConstants::SQLITE_DB_FILE +
                              ".corrupt\" and created anew");
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "SQLiteHelper.Initialize");
    }
}

void SQLiteHelper::Close() { Connection().Close(); }

// Synchronous mode belongs to a connection, so this one has the library's default instead of FULL,
// while WAL mode is stored in the file. Only the busy time-out settles conflicts with the shared
// connection.
SQLite::Database SQLiteHelper::GetSqliteConnection() {
    return SQLite::Database(DB_PATH(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMilliseconds);
}

int SQLiteHelper::ExecuteCommand(FixedSql query, const std::vector<SqlValue>& values) {
    return Execute(query.Text(), values);
}

std::vector<SqlRow> SQLiteHelper::GetRecords(FixedSql query, const std::vector<SqlValue>& values) {
    return Read(query.Text(), values);
}

std::vector<SqlRow> SQLiteHelper::GetRecordsFromTable(LumTable table) {
    // A table name cannot be bound as a parameter, so it is joined in from the fixed names of
    // TableName. SQLite promises no row order without ORDER BY.
    return Read(std::string("SELECT rowid, * FROM ") + TableName(table) + " ORDER BY rowid", {});
}

bool SQLiteHelper::HasRecords(LumTable table) { return AnyRow(std::string("SELECT 1 FROM ") + TableName(table), {}); }

bool SQLiteHelper::HasRecords(LumTable table, FixedSql whereCondition, const std::vector<SqlValue>& values) {
    // A blank condition would leave a bare WHERE, which is a syntax error. The values are ignored
    // in this case.
    if (IsBlank(whereCondition.Text())) return HasRecords(table);
    return AnyRow(std::string("SELECT 1 FROM ") + TableName(table) + " WHERE " + whereCondition.Text(), values);
}

// SqlValue has no bool alternative, so flags are stored as 1 and 0, which RowReader::Bool reads
// back.
SqlValue SQLiteHelper::BoolToBit(bool flag) { return std::int64_t{flag ? 1 : 0}; }

SqlValue SQLiteHelper::NullableText(const std::optional<std::string>& text) {
    if (!text) return std::monostate{};
    return *text;
}

SqlValue SQLiteHelper::NullableInt(const std::optional<std::int32_t>& item) {
    if (!item) return std::monostate{};
    return std::int64_t{*item};
}

SqlValue SQLiteHelper::NullableLong(const std::optional<std::int64_t>& item) {
    if (!item) return std::monostate{};
    return *item;
}

// The ids 3 and 7 become the text "[3,7]", so the statement needs one placeholder for a list of
// whatever length. An empty list becomes "[]", which selects no row.
SqlValue SQLiteHelper::RowIdList(const std::vector<std::int64_t>& rowIds) { return json::Json(rowIds).dump(); }

const char* SQLiteHelper::TableName(LumTable table) {
    switch (table) {
        case LumTable::LumContentPlayBackReport:
            return "LumContentPlayBackReport";
        case LumTable::PanelIdStatus:
            return "PanelIdStatus";
        case LumTable::LumDataCollection:
            return "LumDataCollection";
        case LumTable::DeviceOnOffTime:
            return "DeviceOnOffTime";
        case LumTable::DeviceError:
            return "DeviceError";
        case LumTable::LogData:
            return "LogData";
        case LumTable::ContentPlayBackError:
            return "ContentPlayBackError";
        case LumTable::TPAPlayBack:
            return "TPAPlayBack";
        case LumTable::LumDataCollectionConfig:
            return "LumDataCollectionConfig";
    }
    // The switch has no default, so compilers can warn about an enumerator without a name. The
    // names must match those in kSchema.
    throw std::invalid_argument("unknown table");
}

}  // namespace lumora
