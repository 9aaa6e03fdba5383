/*
 * Holds two tables that wait for upload: device samples, which are only ever added, and
 * configuration days, which are kept at one row per configDate by updating an existing one.
 * Samples are read with their rowid and can be deleted one by one, by age or all together.
 * Configuration days are read and deleted as a whole, so the caller must keep new ones from being
 * written between the two steps. Database errors are not caught here and reach the caller.
 */
#include "records/DataCollectionManager.h"

#include <stdexcept>

#include "records/RowIds.h"
#include "records/RowReader.h"
#include "records/SQLiteHelper.h"

namespace lumora {

std::vector<LumDataCollection> DataCollectionManager::GetDataCollection() {
    std::vector<LumDataCollection> samples;
    for (const SqlRow& row : SQLiteHelper::GetRecordsFromTable(LumTable::LumDataCollection)) {
        const RowReader read(row);
        samples.push_back({.lastSyncTime = read.KeptLong(0),
                           .ipAddress = read.Text(1),
                           .deviceEncounteredError = read.Bool(2),
                           .isDeviceAudioEnabled = read.Bool(3),
                           .timeOfStatus = read.Long(4),
                           .isDeviceDown = read.Bool(5),
                           .currentBuildVersion = read.Text(6),
                           .timeZone = read.KeptText(7),
                           .deviceAdditionalInfo = read.KeptText(8),
                           .rowId = read.RowId()});
    }
    return samples;
}

std::vector<LumDataCollectionConfigOffDays> DataCollectionManager::GetDataCollectionConfig() {
    std::vector<LumDataCollectionConfigOffDays> days;
    for (const SqlRow& row : SQLiteHelper::GetRecordsFromTable(LumTable::LumDataCollectionConfig)) {
        const RowReader read(row);
        const auto configDate = read.KeptLong(0);
        // One row without a date fails the whole read. UpdatePendingConfigData logs that and
        // neither sends nor deletes anything.
        if (!configDate) throw std::invalid_argument("a configuration record has no configDate");
        // The initialisers follow the order of the struct's members, not of the columns, which is
        // why timeZone comes second but is read from position 3.
        days.push_back({.configDate = *configDate,
                        .timeZone = read.Text(3),
                        .panelOnTime = read.Text(1),
                        .panelOffTime = read.Text(2)});
    }
    return days;
}

// There is no check for an existing sample, so two calls with the same timeOfStatus give two rows.
void DataCollectionManager::AddDataCollection(const LumDataCollection& sample) {
    SQLiteHelper::ExecuteCommand(
        "INSERT INTO LumDataCollection (lastSyncTime, ipAddress, deviceEncounteredError, isDeviceAudioEnabled, "
        "timeOfStatus, isDeviceDown, currentBuildVersion, timeZone, deviceAdditionalInfo) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {SQLiteHelper::NullableLong(sample.lastSyncTime), sample.ipAddress,
         SQLiteHelper::BoolToBit(sample.deviceEncounteredError), SQLiteHelper::BoolToBit(sample.isDeviceAudioEnabled),
         sample.timeOfStatus, SQLiteHelper::BoolToBit(sample.isDeviceDown), sample.currentBuildVersion,
         SQLiteHelper::NullableText(sample.timeZone), SQLiteHelper::NullableText(sample.deviceAdditionalInfo)});
}

void DataCollectionManager::AddDataCollectionConfig(const LumDataCollectionConfigOffDays& day) {
    // The numbered parameters let one list serve both statements, with configDate as ?1 in each.
    // Missing panel times are stored as empty text, a missing time zone goes through NullableText.
    const std::vector<SqlValue> values = {day.configDate, day.panelOnTime.value_or(std::string()),
                                          day.panelOffTime.value_or(std::string()),
                                          SQLiteHelper::NullableText(day.timeZone)};
    if (SQLiteHelper::HasRecords(LumTable::LumDataCollectionConfig, "configDate = ?", {day.configDate})) {
        SQLiteHelper::ExecuteCommand(
            "UPDATE LumDataCollectionConfig SET panelOnTime = ?2, panelOffTime = ?3, timeZone = ?4 "
            "WHERE configDate = ?1",
            values);
    } else {
        SQLiteHelper::ExecuteCommand(
            "INSERT INTO LumDataCollectionConfig (configDate, panelOnTime, panelOffTime, timeZone) "
            "VALUES (?1, ?2, ?3, ?4)",
            values);
    }
}

// Selects by rowid, so samples added after the read are kept for the next upload; an empty list
// returns before any statement runs.
void DataCollectionManager::DeleteDataCollection(const std::vector<LumDataCollection>& sent) {
    const auto rowIds = RowIdsOf(sent);
    if (rowIds.empty()) return;
    SQLiteHelper::ExecuteCommand("DELETE FROM LumDataCollection WHERE rowid IN (SELECT value FROM json_each(?))",
                                 {SQLiteHelper::RowIdList(rowIds)});
}

// The limit itself is kept: with 1000, a sample at 999 goes and one at 1000 stays.
void DataCollectionManager::DeleteDataCollectionBefore(std::int64_t unixTime) {
    SQLiteHelper::ExecuteCommand("DELETE FROM LumDataCollection WHERE timeOfStatus < ?", {unixTime});
}

void DataCollectionManager::DeleteDataCollection() { SQLiteHelper::ExecuteCommand("DELETE FROM LumDataCollection"); }

// Removes days regardless of whether they were read. UpdatePendingConfigData calls it within its
// turn, when PendingConfigCollection cannot add a day that was not sent.
void DataCollectionManager::DeleteDataCollectionConfig() {
    SQLiteHelper::ExecuteCommand("DELETE FROM LumDataCollectionConfig");
}

}  // namespace lumora
