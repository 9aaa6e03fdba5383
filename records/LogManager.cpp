/*
 * Stores log lines as text rows of LogData, each stamped with the corrected server time. GetLog
 * hands out rowids, and DeleteLog takes them back to remove just the lines that were sent.
 */
#include "records/LogManager.h"

#include "foundation/LumExtensions.h"
#include "records/RowIds.h"
#include "records/RowReader.h"
#include "records/SQLiteHelper.h"

namespace lumora {

std::vector<LogData> LogManager::GetLog() {
    std::vector<LogData> lines;
    for (const SqlRow& row : SQLiteHelper::GetRecordsFromTable(LumTable::LogData)) {
        const RowReader read(row);
        lines.push_back({.LogTime = read.Text(0), .LogMessage = read.Text(1), .rowId = read.RowId()});
    }
    return lines;
}

void LogManager::AddLog(const std::string& logText) {
    const std::string logTime =
        LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow());
    SQLiteHelper::ExecuteCommand("INSERT INTO LogData (LogTime, LogMessage) VALUES (?, ?)", {logTime, logText});
}

void LogManager::DeleteLog(const std::vector<LogData>& sent) {
    const auto rowIds = RowIdsOf(sent);
    // With no rowids there is nothing to delete, and no statement is run.
    if (rowIds.empty()) return;
    SQLiteHelper::ExecuteCommand("DELETE FROM LogData WHERE rowid IN (SELECT value FROM json_each(?))",
                                 {SQLiteHelper::RowIdList(rowIds)});
}

void LogManager::DeleteLogBefore(platform::LocalTime limit) {
    // This compares texts: the year-first, zero-padded format sorts in time order, so on one day
    // 09:59:59 comes before 10:00:00.
    SQLiteHelper::ExecuteCommand("DELETE FROM LogData WHERE LogTime < ?", {LumExtensions::ToLumDateTimeString(limit)});
}

void LogManager::DeleteLog() { SQLiteHelper::ExecuteCommand("DELETE FROM LogData"); }

}  // namespace lumora
