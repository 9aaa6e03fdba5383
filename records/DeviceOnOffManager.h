#pragma once

#include <string>
#include <vector>

#include "records/StatusRecords.h"

namespace lumora {

// The history of the periods in which the player ran (table DeviceOnOffTime). A period is open while
// its closeTime is NULL or blank. Times are server-corrected "yyyy-MM-dd HH:mm:ss" texts. Failures
// reach the caller.
class DeviceOnOffManager {
public:
    static std::vector<DeviceOnOffTime> GetDeviceOnOff();
    // Keeps the history up to date at start-up (isTick false) and on every heartbeat (isTick true). At
    // start-up a period left open is closed when it went stale, and a new one opens unless it was fresh.
    static void WriteOnOfTime(bool isTick);
    static void AddNewDeviceOnOff();
    static void UpdateDeviceOnOffCheckTime();
    static void UpdateDeviceOnOffCloseTime(const std::string& closeTime);
    // Deletes the closed periods; open ones stay.
    static void DeleteDeviceOnOff();
};

}  // namespace lumora
