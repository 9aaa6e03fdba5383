#pragma once

#include "foundation/EventHandlerList.h"

// The device-wide sound that the settings screen controls: the settings "IsMuted" and
// "VolumeLevel", and the events raised after either has changed (listeners read both again).
namespace lumora::DeviceSound {

// False when absent or unreadable.
bool IsMuted();
// Stores the mute state and raises MuteChange when it changed.
void SetIsMuted(bool muted);
// 0.0 to 1.0; 1.0 when absent or unreadable.
double VolumeLevel();

EventHandlerList<>& MuteChange();
EventHandlerList<>& VolumeChange();

}  // namespace lumora::DeviceSound
