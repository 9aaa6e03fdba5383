/*
 * Stores what was played, which apps ran and which interruptions occurred, in three SQLite tables
 * whose rows go from open to closed to deleted. The Add methods open a row or, for content, update
 * the open one; the Ending methods set the end time on the open rows; the Get methods then return
 * the closed rows with their rowid. The Delete methods take those same records back and remove
 * them by rowid. No state is held in memory, so the tables alone decide whether something is open.
 */
#include "records/ContentPlayBackManager.h"

#include "foundation/LumConstants.h"
#include "records/RowIds.h"
#include "records/RowReader.h"
#include "records/SQLiteHelper.h"

namespace lumora {

namespace {

using Row = SqlRow;

// The numbers are column positions as SELECT * delivers them, so a change in the table's column
// order has to be followed here. The rowid is kept because DeleteContentPlayBack later finds the
// row by it.
LumContentPlayBackReport ContentRow(const Row& row) {
    const RowReader read(row);
    LumContentPlayBackReport report;
    report.startTimeOfCampaign = read.Long(0);
    report.endTimeOfCampaign = read.Long(1);
    report.planogramId = read.Int(2);
    report.campaignId = read.Int(3);
    report.regionId = read.Int(4);
    report.contentId = read.Int(5);
    report.playbackStatus = read.Text(6);
    report.contentLastPlayed = read.Long(7);
    report.reasonForFailure = read.Text(8);
    report.widgetType = read.Text(9);
    report.CurrentlyPlaying = read.Bool(10);
    report.ExpectedEndTimeOfCampaign = read.Text(11);
    report.tpappId = read.Int(12);
    report.rowId = read.RowId();
    return report;
}

LumTPAPlayBackReport AppRow(const Row& row) {
    const RowReader read(row);
    return {.tpAppId = read.Int(0), .tpaStartTime = read.Long(1), .tpaEndTime = read.Long(2), .rowId = read.RowId()};
}

LumContentPlayBackErrorReport InterruptionRow(const Row& row) {
    const RowReader read(row);
    return {.startTimeOfFailure = read.Long(0),
            .endTimeOfFailure = read.Long(1),
            .reasonForFailure = read.Text(2),
            .rowId = read.RowId()};
}

// Maps the rows one by one and keeps their order, so the ORDER BY of the query is also the order
// of the result; no rows give an empty vector.
template <typename Record, typename Map>
std::vector<Record> Records(const std::vector<Row>& rows, Map map) {
    std::vector<Record> records;
    records.reserve(rows.size());
    for (const Row& row : rows) records.push_back(map(row));
    return records;
}

}  // namespace

std::vector<LumContentPlayBackReport> ContentPlayBackManager::GetContentPlayBack() {
    return Records<LumContentPlayBackReport>(
        SQLiteHelper::GetRecords(
            "SELECT rowid, * FROM LumContentPlayBackReport WHERE endTimeOfCampaign IS NOT NULL ORDER BY rowid"),
        ContentRow);
}

std::vector<LumTPAPlayBackReport> ContentPlayBackManager::GetPlayBackTPA() {
    return Records<LumTPAPlayBackReport>(
        SQLiteHelper::GetRecords("SELECT rowid, * FROM TPAPlayBack WHERE tpaEndTime IS NOT NULL ORDER BY rowid"),
        AppRow);
}

std::vector<LumContentPlayBackErrorReport> ContentPlayBackManager::GetContentPlayBackError() {
    return Records<LumContentPlayBackErrorReport>(
        SQLiteHelper::GetRecords(
            "SELECT rowid, * FROM ContentPlayBackError WHERE endTimeOfFailure IS NOT NULL ORDER BY rowid"),
        InterruptionRow);
}

// Has three outcomes: without an open row for the key the report is inserted as it stands; with
// one, a "YES" report refreshes the play data and may lift a failure, and any other status
// overwrites status and reason. Start time, region and expected end are written by the insert
// alone, so they stay those of the first report of the run.
void ContentPlayBackManager::AddContentPlayBack(const LumContentPlayBackReport& report) {
    // A missing widget type becomes empty text, and the queries turn a stored NULL into the same
    // with IFNULL. Without that the two would not match, since a comparison with NULL is not true
    // in SQL, and a second open row would appear.
    const std::string widgetType = report.widgetType.value_or(std::string());
    const std::vector<SqlValue> key = {std::int64_t{report.planogramId}, std::int64_t{report.campaignId},
                                       std::int64_t{report.contentId}, widgetType};
    // Rows with a tpappId are left out here and in both updates, so they never count as the open
    // row of a content item.
    const bool isOpen = SQLiteHelper::HasRecords(
        LumTable::LumContentPlayBackReport,
        "endTimeOfCampaign IS NULL AND tpappId IS NULL AND planogramId = ?1 AND campaignId = ?2 AND contentId = ?3 "
        "AND IFNULL(widgetType, '') = ?4",
        key);
    if (!isOpen) {
        SQLiteHelper::ExecuteCommand(
            "INSERT INTO LumContentPlayBackReport (startTimeOfCampaign, planogramId, campaignId, regionId, contentId, "
            "playbackStatus, contentLastPlayed, reasonForFailure, widgetType, CurrentlyPlaying, "
            "ExpectedEndTimeOfCampaign) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {report.startTimeOfCampaign, std::int64_t{report.planogramId}, std::int64_t{report.campaignId},
             SQLiteHelper::NullableInt(report.regionId), std::int64_t{report.contentId}, report.playbackStatus,
             SQLiteHelper::NullableLong(report.contentLastPlayed), report.reasonForFailure, widgetType,
             SQLiteHelper::BoolToBit(report.CurrentlyPlaying), report.ExpectedEndTimeOfCampaign});
        return;
    }
    if (report.playbackStatus == "YES") {
        // A play heals only the still-downloading failure; any other failure stays for the run.
        std::vector<SqlValue> values = key;
        // These follow the four key values and become ?5, ?6 and ?7. Both CASE expressions see the
        // row as it was before the update, so clearing the reason does not disturb the test for
        // the status. A row with the still-downloading reason turns to 'YES' with no reason; one
        // with another reason keeps both, yet still gets the new contentLastPlayed and
        // CurrentlyPlaying.
        values.insert(values.end(), {std::string(LumConstants::CONTENT_STILL_DOWNLOADING),
                                     SQLiteHelper::NullableLong(report.contentLastPlayed),
                                     SQLiteHelper::BoolToBit(report.CurrentlyPlaying)});
        SQLiteHelper::ExecuteCommand(
            "UPDATE LumContentPlayBackReport SET "
            "playbackStatus = CASE WHEN reasonForFailure = ?5 THEN 'YES' ELSE playbackStatus END, "
            "reasonForFailure = CASE WHEN reasonForFailure = ?5 THEN '' ELSE reasonForFailure END, "
            "contentLastPlayed = ?6, CurrentlyPlaying = ?7 "
            "WHERE endTimeOfCampaign IS NULL AND tpappId IS NULL AND planogramId = ?1 AND campaignId = ?2 "
            "AND contentId = ?3 AND IFNULL(widgetType, '') = ?4",
            values);
        return;
    }
    std::vector<SqlValue> values = key;
    // The latest failure wins, even over an earlier "YES". contentLastPlayed and CurrentlyPlaying
    // are not touched, so the time of the last play survives the failure.
    values.insert(values.end(), {report.playbackStatus, report.reasonForFailure});
    SQLiteHelper::ExecuteCommand(
        "UPDATE LumContentPlayBackReport SET playbackStatus = ?5, reasonForFailure = ?6 "
        "WHERE endTimeOfCampaign IS NULL AND tpappId IS NULL AND planogramId = ?1 AND campaignId = ?2 "
        "AND contentId = ?3 AND IFNULL(widgetType, '') = ?4",
        values);
}

// Check and insert are one statement. While a row of the app is open, a further call changes
// nothing and the first start time stays.
void ContentPlayBackManager::AddPlayBackTPA(std::int32_t tpId, std::int64_t timeStamp) {
    SQLiteHelper::ExecuteCommand(
        "INSERT INTO TPAPlayBack (tpAppId, tpaStartTime) SELECT ?1, ?2 "
        "WHERE NOT EXISTS (SELECT 1 FROM TPAPlayBack WHERE tpAppId = ?1 AND tpaEndTime IS NULL)",
        {std::int64_t{tpId}, timeStamp});
}

// The start time alone identifies an interruption: a second call with the same start is ignored,
// even if it brings another reason or an end time.
void ContentPlayBackManager::AddContentPlayBackError(std::int64_t startTimeStamp, const std::string& reasonForFailure,
                                                     std::optional<std::int64_t> endTimeStamp) {
    SQLiteHelper::ExecuteCommand(
        "INSERT INTO ContentPlayBackError (startTimeOfFailure, endTimeOfFailure, reasonForFailure) "
        "SELECT ?1, ?2, ?3 WHERE NOT EXISTS (SELECT 1 FROM ContentPlayBackError WHERE startTimeOfFailure = ?1)",
        {startTimeStamp, SQLiteHelper::NullableLong(endTimeStamp), reasonForFailure});
}

// The two-argument MAX lifts an end that lies before the start: start 1000 and end 900 store 1000.
// It would yield NULL for a NULL start and leave the row open, so IFNULL puts the end time in its
// place.
void ContentPlayBackManager::UpdateContentPlayBackEnding(std::int64_t endTimeStamp) {
    SQLiteHelper::ExecuteCommand(
        "UPDATE LumContentPlayBackReport SET endTimeOfCampaign = MAX(?1, IFNULL(startTimeOfCampaign, ?1)) "
        "WHERE endTimeOfCampaign IS NULL AND tpappId IS NULL",
        {endTimeStamp});
}

// Uses the same lower bound as the content rows, with tpaStartTime as the earliest possible end.
void ContentPlayBackManager::UpdatePlayBackEndingTPA(std::int64_t endTimeStamp) {
    SQLiteHelper::ExecuteCommand(
        "UPDATE TPAPlayBack SET tpaEndTime = MAX(?1, IFNULL(tpaStartTime, ?1)) WHERE tpaEndTime IS NULL", {endTimeStamp});
}

void ContentPlayBackManager::UpdateContentPlayBackErrorEnding(std::int64_t endTimeStamp) {
    SQLiteHelper::ExecuteCommand("UPDATE ContentPlayBackError SET endTimeOfFailure = ? WHERE endTimeOfFailure IS NULL",
                                 {endTimeStamp});
}

// Clears the flag on the open rows of this content in whatever planogram, campaign or widget type
// they belong to. The rows stay open, and a later "YES" report can set the flag again.
void ContentPlayBackManager::RemoveCurrentlyPlaying(std::int32_t contentID) {
    SQLiteHelper::ExecuteCommand(
        "UPDATE LumContentPlayBackReport SET CurrentlyPlaying = 0 "
        "WHERE endTimeOfCampaign IS NULL AND tpappId IS NULL AND contentId = ?",
        {std::int64_t{contentID}});
}

// The ids travel as one bound JSON array that json_each unfolds into rows, so the statement has a
// single parameter however many records were sent. The end time condition keeps an open row even
// if its rowid is in the list.
void ContentPlayBackManager::DeleteContentPlayBack(const std::vector<LumContentPlayBackReport>& sent) {
    const auto rowIds = RowIdsOf(sent);
    if (rowIds.empty()) return;
    SQLiteHelper::ExecuteCommand(
        "DELETE FROM LumContentPlayBackReport WHERE endTimeOfCampaign IS NOT NULL "
        "AND rowid IN (SELECT value FROM json_each(?))",
        {SQLiteHelper::RowIdList(rowIds)});
}

// Works on the records that GetPlayBackTPA returned, since their rowId is what selects the rows;
// an empty list runs no statement.
void ContentPlayBackManager::DeletePlayBackTPA(const std::vector<LumTPAPlayBackReport>& sent) {
    const auto rowIds = RowIdsOf(sent);
    if (rowIds.empty()) return;
    SQLiteHelper::ExecuteCommand(
        "DELETE FROM TPAPlayBack WHERE tpaEndTime IS NOT NULL AND rowid IN (SELECT value FROM json_each(?))",
        {SQLiteHelper::RowIdList(rowIds)});
}

void ContentPlayBackManager::DeleteContentPlayBackError(const std::vector<LumContentPlayBackErrorReport>& sent) {
    const auto rowIds = RowIdsOf(sent);
    if (rowIds.empty()) return;
    SQLiteHelper::ExecuteCommand(
        "DELETE FROM ContentPlayBackError WHERE endTimeOfFailure IS NOT NULL "
        "AND rowid IN (SELECT value FROM json_each(?))",
        {SQLiteHelper::RowIdList(rowIds)});
}

}  // namespace lumora
