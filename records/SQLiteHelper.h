#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumora {

// The nine tables of the local database.
enum class LumTable {
    LumContentPlayBackReport,
    PanelIdStatus,
    LumDataCollection,
    DeviceOnOffTime,
    DeviceError,
    LogData,
    ContentPlayBackError,
    TPAPlayBack,
    LumDataCollectionConfig,
};

// SQL text fixed at compile time, so no statement is ever built from outside text; values are bound.
class FixedSql {
public:
    consteval FixedSql(const char* text) : text_(text) {}
    const char* Text() const { return text_; }

private:
    const char* text_;
};

// A value to bind; std::monostate is SQL NULL.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
// A value as read; a row holds none for SQL NULL.
using SqlField = std::variant<std::int64_t, double, std::string>;
using SqlRow = std::vector<std::optional<SqlField>>;

// The local database "SQLiteDB.sqlite" in the root of the local folder. Every operation goes through
// one connection of the process in WAL mode (30-second busy time-out, a full sync per commit), binds
// every value and lets failures reach the caller.
class SQLiteHelper {
public:
    static std::filesystem::path DB_PATH();

    // Makes sure the file and the nine tables exist. A file that is not a database or is corrupt is
    // moved aside (as "SQLiteDB.sqlite.corrupt") and recreated, with a log line. Never throws.
    static void Initialize();

    // Ends the connection of the process after its log is written into the file (the last step of a
    // stop); a later operation opens it again.
    static void Close();

    // A new connection of its own, open for reading and writing, created when missing.
    static SQLite::Database GetSqliteConnection();

    // Runs one statement that returns no rows; the number of rows changed.
    static int ExecuteCommand(FixedSql query, const std::vector<SqlValue>& values = {});
    // Runs one SELECT; every row, each an array of its column values.
    static std::vector<SqlRow> GetRecords(FixedSql query, const std::vector<SqlValue>& values = {});
    // Every row of the table in insertion order: element 0 is the rowid, then the table's columns.
    static std::vector<SqlRow> GetRecordsFromTable(LumTable table);
    // Whether the table has any row.
    static bool HasRecords(LumTable table);
    // Whether a row satisfies the condition (a blank condition: any row).
    static bool HasRecords(LumTable table, FixedSql whereCondition, const std::vector<SqlValue>& values);

    static SqlValue BoolToBit(bool flag);
    static SqlValue NullableText(const std::optional<std::string>& text);
    static SqlValue NullableInt(const std::optional<std::int32_t>& item);
    static SqlValue NullableLong(const std::optional<std::int64_t>& item);
    // A list of rowids bound as one value, for "rowid IN (SELECT value FROM json_each(?))".
    static SqlValue RowIdList(const std::vector<std::int64_t>& rowIds);

    static const char* TableName(LumTable table);
};

}  // namespace lumora
