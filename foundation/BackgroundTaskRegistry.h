#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "foundation/EventHandlerList.h"

namespace lumora {

// Fires every FreshnessTime, once or repeating.
struct TimeTrigger {
    std::chrono::minutes FreshnessTime{15};
    bool OneShot = false;

    bool operator==(const TimeTrigger&) const = default;
};

// Fires for each raw notification of the device's push channel.
struct PushNotificationTrigger {
    bool operator==(const PushNotificationTrigger&) const = default;
};

using BackgroundTaskTrigger = std::variant<TimeTrigger, PushNotificationTrigger>;

struct BackgroundTaskRegistration {
    std::uint64_t TaskId = 0;
    std::string Name;
    BackgroundTaskTrigger Trigger;
};

enum class BackgroundAccessStatus { AlwaysAllowed, DeniedBySystemPolicy, DeniedByUser };

// The app's background tasks, run in the player's own process: what is registered and with which
// trigger. The shell's task host arms each trigger when it hears of a registration, runs the task
// on a thread of its own when it fires, and stops arming, and cancels a running instance when
// asked, when it hears of an unregistration. Any thread may use it.
class BackgroundTaskRegistry {
public:
    static BackgroundTaskRegistry& Current();

    BackgroundAccessStatus RequestAccess() const;
    void SetAccessStatus(BackgroundAccessStatus status);

    std::vector<BackgroundTaskRegistration> AllTasks() const;
    BackgroundTaskRegistration Register(std::string name, BackgroundTaskTrigger trigger);
    // Every registration, each announced with cancelTask.
    void UnregisterAll(bool cancelTask);

    EventHandlerList<const BackgroundTaskRegistration&> Registered;
    // Each raw notification of the device's push channel, raised on the channel's thread: the push
    // trigger of the task host.
    EventHandlerList<const std::string&> PushNotificationReceived;
    EventHandlerList<const BackgroundTaskRegistration&, bool> Unregistered;

private:
    mutable std::mutex mutex_;
    BackgroundAccessStatus access_ = BackgroundAccessStatus::AlwaysAllowed;
    std::vector<BackgroundTaskRegistration> tasks_;
    std::uint64_t nextTaskId_ = 1;
};

}  // namespace lumora
