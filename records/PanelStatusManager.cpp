/*
 * Translates between flat PanelIdStatus rows and the report body that groups samples by panel.
 * GetPanelStatus builds the groups and keeps each row's rowid in its sample; DeletePanelStatus
 * walks the same structure back to rowids, so only rows named in the body are deleted.
 */
#include "records/PanelStatusManager.h"

#include <algorithm>

#include "records/RowReader.h"
#include "records/SQLiteHelper.h"

namespace lumora {

LumPanelStatus PanelStatusManager::GetPanelStatus() {
    LumPanelStatus grouped;
    for (const SqlRow& row : SQLiteHelper::GetRecordsFromTable(LumTable::PanelIdStatus)) {
        const RowReader read(row);
        const std::int32_t panelId = read.Int(0);
        PanelStatus status{.panelStatus = read.Text(1),
                           .panelAdditionalInfo = read.KeptText(2),
                           .isAudioEnabled = read.Bool(3),
                           .timestamp = read.Long(4),
                           .timeZone = read.KeptText(5),
                           .rowId = read.RowId()};
        // Searching the panels found so far keeps them in order of first appearance: rows for
        // panels 7, 3, 7 give panel 7 with two samples, then panel 3 with one.
        const auto panel = std::ranges::find(grouped.panels, std::optional{panelId}, &PanelDetails::panelId);
        if (panel != grouped.panels.end()) {
            panel->panelStatuses.push_back(std::move(status));
        } else {
            grouped.panels.push_back({.panelId = panelId, .panelStatuses = {std::move(status)}});
        }
    }
    return grouped;
}

void PanelStatusManager::AddPanelStatus(const PanelIdStatus& status) {
    // A missing timeZone is stored as empty text, whereas the note and the timestamp go through
    // the nullable helpers.
    SQLiteHelper::ExecuteCommand(
        "INSERT INTO PanelIdStatus (panelId, panelStatus, panelAdditionalInfo, isAudioEnabled, timestamp, timeZone) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {std::int64_t{status.panelId}, status.panelStatus, SQLiteHelper::NullableText(status.panelAdditionalInfo),
         SQLiteHelper::BoolToBit(status.isAudioEnabled), SQLiteHelper::NullableLong(status.timestamp),
         status.timeZone.value_or(std::string())});
}

void PanelStatusManager::DeletePanelStatus(const LumPanelStatus& sent) {
    std::vector<std::int64_t> rowIds;
    // Samples with rowId 0 are passed over; SQLite numbers rows from 1 by default, so 0 stands for
    // no stored row.
    for (const PanelDetails& panel : sent.panels)
        for (const PanelStatus& status : panel.panelStatuses)
            if (status.rowId != 0) rowIds.push_back(status.rowId);
    if (rowIds.empty()) return;
    SQLiteHelper::ExecuteCommand("DELETE FROM PanelIdStatus WHERE rowid IN (SELECT value FROM json_each(?))",
                                 {SQLiteHelper::RowIdList(rowIds)});
}

void PanelStatusManager::DeletePanelStatusBefore(std::int64_t unixTime) {
    // A row whose timestamp is NULL fails the comparison and stays.
    SQLiteHelper::ExecuteCommand("DELETE FROM PanelIdStatus WHERE timestamp < ?", {unixTime});
}

void PanelStatusManager::DeletePanelStatus() { SQLiteHelper::ExecuteCommand("DELETE FROM PanelIdStatus"); }

}  // namespace lumora
