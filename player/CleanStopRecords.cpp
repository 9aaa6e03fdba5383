#include "player/CleanStopRecords.h"

#include <atomic>
#include <string>

#include "foundation/LogHelper.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityTime.h"
#include "player/PlaybackRecordQueue.h"
#include "records/ContentPlayBackManager.h"
#include "records/DeviceOnOffManager.h"

namespace lumora::CleanStopRecords {

namespace {

std::atomic<bool>& Armed() {
    static std::atomic<bool> armed{false};
    return armed;
}

}  // namespace

void Arm() { Armed() = true; }

void Write() {
    if (!Armed().exchange(false)) return;
    const platform::LocalTime stop = LumExtensions::ServerNow();
    const std::int64_t timestamp = LumUtility::GetUnixTimeStamp(stop, true);
    PlaybackRecordQueue::Enqueue([timestamp, closeTime = LumExtensions::ToLumDateTimeString(stop)] {
        try {
            ContentPlayBackManager::UpdateContentPlayBackEnding(timestamp);
            ContentPlayBackManager::UpdatePlayBackEndingTPA(timestamp);
            ContentPlayBackManager::UpdateContentPlayBackErrorEnding(timestamp);
            DeviceOnOffManager::UpdateDeviceOnOffCloseTime(closeTime);
        } catch (...) {
            LogHelper::ExceptionLogging(std::current_exception(), "CleanStopRecords.Write");
        }
    });
}

}  // namespace lumora::CleanStopRecords
