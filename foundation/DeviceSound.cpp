/*
 * Reads and stores the device's mute state and volume in the local settings, without a cached
 * copy, so each read sees the stored value. Read failures are logged and answered with a default.
 */
#include "foundation/DeviceSound.h"

#include <algorithm>
#include <exception>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"

namespace lumora::DeviceSound {

bool IsMuted() {
    try {
        return platform::ToBoolean(SettingsHelper::GetLocalStorageValue(LumConstants::IS_MUTED));
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "DeviceSound.IsMuted");
        return false;
    }
}

void SetIsMuted(bool muted) {
    // An absent or unreadable setting counts as not muted, so passing false then stores nothing
    // and raises no event.
    if (muted == IsMuted()) return;
    // Stored before the event, because listeners read the setting again.
    SettingsHelper::SaveLocalStorageValue(LumConstants::IS_MUTED, muted);
    MuteChange().Invoke();
}

double VolumeLevel() {
    try {
        const auto stored = SettingsHelper::GetLocalStorageValue(LumConstants::VOLUME_LEVEL);
        if (!stored) return LumConstants::VOLUME_LEVEL_DEFAULT;
        // Out-of-range values are pulled to the nearest limit: 1.7 becomes 1.0 and -0.2 becomes
        // 0.0.
        return std::clamp(platform::ToDouble(stored), 0.0, 1.0);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "DeviceSound.VolumeLevel");
        return LumConstants::VOLUME_LEVEL_DEFAULT;
    }
}

EventHandlerList<>& MuteChange() {
    static EventHandlerList<> event;
    return event;
}

EventHandlerList<>& VolumeChange() {
    static EventHandlerList<> event;
    return event;
}

}  // namespace lumora::DeviceSound
