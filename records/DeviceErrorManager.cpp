/*
 * Maps the DeviceError table to and from report records through SQLiteHelper. A read gives each
 * error its rowid, and the delete by list works on those rowids, so a caller can read, send and
 * then delete just what it sent while new errors keep arriving.
 */
#include "records/DeviceErrorManager.h"

#include "records/RowIds.h"
#include "records/RowReader.h"
#include "records/SQLiteHelper.h"

namespace lumora {

LumDeviceError DeviceErrorManager::GetDeviceError() {
    LumDeviceError errors;
    // RowReader takes columns by position, so the indexes below must match the column order that
    // GetRecordsFromTable returns.
    for (const SqlRow& row : SQLiteHelper::GetRecordsFromTable(LumTable::DeviceError)) {
        const RowReader read(row);
        errors.deviceErrors.push_back({.errorCode = read.Int(0),
                                       .errorDescription = read.Text(1),
                                       .timestamp = read.Long(2),
                                       .url = read.Text(3),
                                       .contentId = read.Int(4),
                                       .panelId = read.Int(5),
                                       .rowId = read.RowId()});
    }
    return errors;
}

void DeviceErrorManager::AddDeviceError(const DeviceError& error) {
    SQLiteHelper::ExecuteCommand(
        "INSERT INTO DeviceError (errorCode, errorDescription, timestamp, url, contentId, panelId) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {SQLiteHelper::NullableInt(error.errorCode), error.errorDescription, error.timestamp, error.url,
         SQLiteHelper::NullableInt(error.contentId), SQLiteHelper::NullableInt(error.panelId)});
}

void DeviceErrorManager::DeleteDeviceError(const LumDeviceError& sent) {
    const auto rowIds = RowIdsOf(sent.deviceErrors);
    // An empty list deletes nothing and skips the statement.
    if (rowIds.empty()) return;
    // The rowids travel as one JSON array in a single parameter, so the statement text is the same
    // for one row or a thousand.
    SQLiteHelper::ExecuteCommand("DELETE FROM DeviceError WHERE rowid IN (SELECT value FROM json_each(?))",
                                 {SQLiteHelper::RowIdList(rowIds)});
}

void DeviceErrorManager::DeleteDeviceErrorBefore(std::int64_t unixTime) {
    SQLiteHelper::ExecuteCommand("DELETE FROM DeviceError WHERE timestamp < ?", {unixTime});
}

void DeviceErrorManager::DeleteDeviceError() { SQLiteHelper::ExecuteCommand("DELETE FROM DeviceError"); }

}  // namespace lumora
