#pragma once

namespace lumora::LumUtility {

// Registers the background tasks "TriggerTask" (repeating 15-minute time trigger) and
// "PushNotifierTask" (push-notification trigger) when missing; nothing when background access is
// denied. Failures are logged.
void RegisterBackgroundTask();
// Unregisters every background task of the app, cancelling running instances.
void UnRegisterBackgroundTasks();

}  // namespace lumora::LumUtility
