/*
 * Records when the player ran, using lastCheckTime as a sign of life. WriteOnOfTime decides from
 * the last row whether to insert, refresh or close, and leaves the statements to the other
 * methods. The table is the only state, so an unclean end is noticed at the next start by its old
 * lastCheckTime.
 */
#include "records/DeviceOnOffManager.h"

#include <chrono>

#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "records/RowReader.h"
#include "records/SQLiteHelper.h"

namespace lumora {

std::vector<DeviceOnOffTime> DeviceOnOffManager::GetDeviceOnOff() {
    std::vector<DeviceOnOffTime> periods;
    for (const SqlRow& row : SQLiteHelper::GetRecordsFromTable(LumTable::DeviceOnOffTime)) {
        const RowReader read(row);
        periods.push_back({.startTime = read.Text(0), .lastCheckTime = read.Text(1), .closeTime = read.Text(2)});
    }
    return periods;
}

void DeviceOnOffManager::WriteOnOfTime(bool isTick) {
    // An empty table gets its first period even on a heartbeat, because the update below would
    // find no row to change.
    if (!SQLiteHelper::HasRecords(LumTable::DeviceOnOffTime)) {
        AddNewDeviceOnOff();
        return;
    }
    if (isTick) {
        UpdateDeviceOnOffCheckTime();
        return;
    }
    const std::vector<DeviceOnOffTime> periods = GetDeviceOnOff();
    if (periods.empty()) {
        AddNewDeviceOnOff();
        return;
    }
    const DeviceOnOffTime& last = periods.back();
    // The earlier run stopped cleanly and closed its period.
    if (!LumUtility::IsBlankText(last.closeTime)) {
        AddNewDeviceOnOff();
        return;
    }
    const platform::LocalTime lastCheck = LumExtensions::ToLumDateTime(last.lastCheckTime);
    // A gap above the limit ends the old period ON_OFF_CLOSE_TIME seconds after its last check,
    // not now. Closing must come before the insert: the close statement hits every open row and
    // would close the new one too.
    if (LumExtensions::ServerNow() - lastCheck > std::chrono::seconds{LumConstants::ON_OFF_TIME_LIMIT}) {
        UpdateDeviceOnOffCloseTime(
            LumExtensions::ToLumDateTimeString(lastCheck + std::chrono::seconds{LumConstants::ON_OFF_CLOSE_TIME}));
        AddNewDeviceOnOff();
    } else {
        UpdateDeviceOnOffCheckTime();
    }
}

void DeviceOnOffManager::AddNewDeviceOnOff() {
    const std::string now = LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow());
    // ?1 is used twice, so lastCheckTime starts equal to startTime; closeTime is left out.
    SQLiteHelper::ExecuteCommand("INSERT INTO DeviceOnOffTime (startTime, lastCheckTime) VALUES (?1, ?1)", {now});
}

void DeviceOnOffManager::UpdateDeviceOnOffCheckTime() {
    SQLiteHelper::ExecuteCommand("UPDATE DeviceOnOffTime SET lastCheckTime = ? WHERE TRIM(IFNULL(closeTime, '')) = ''",
                                 {LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow())});
}

void DeviceOnOffManager::UpdateDeviceOnOffCloseTime(const std::string& closeTime) {
    SQLiteHelper::ExecuteCommand("UPDATE DeviceOnOffTime SET closeTime = ? WHERE TRIM(IFNULL(closeTime, '')) = ''",
                                 {closeTime});
}

void DeviceOnOffManager::DeleteDeviceOnOff() {
    SQLiteHelper::ExecuteCommand("DELETE FROM DeviceOnOffTime WHERE TRIM(IFNULL(closeTime, '')) <> ''");
}

}  // namespace lumora
