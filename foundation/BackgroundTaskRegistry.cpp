/*
 * Holds the registrations and the access status under one mutex, and announces changes through
 * events. Register and UnregisterAll change the list under the lock but raise the events after
 * releasing it, so a handler may call back into the registry without a deadlock.
 */
#include "foundation/BackgroundTaskRegistry.h"

namespace lumora {

BackgroundTaskRegistry& BackgroundTaskRegistry::Current() {
    static BackgroundTaskRegistry registry;
    return registry;
}

BackgroundAccessStatus BackgroundTaskRegistry::RequestAccess() const {
    std::lock_guard lock(mutex_);
    return access_;
}

void BackgroundTaskRegistry::SetAccessStatus(BackgroundAccessStatus status) {
    std::lock_guard lock(mutex_);
    access_ = status;
}

std::vector<BackgroundTaskRegistration> BackgroundTaskRegistry::AllTasks() const {
    std::lock_guard lock(mutex_);
    return tasks_;
}

BackgroundTaskRegistration BackgroundTaskRegistry::Register(std::string name, BackgroundTaskTrigger trigger) {
    BackgroundTaskRegistration registration;
    {
        std::lock_guard lock(mutex_);
        // Ids start at 1 and are not reused, even after UnregisterAll.
        registration = BackgroundTaskRegistration{nextTaskId_++, std::move(name), std::move(trigger)};
        tasks_.push_back(registration);
    }
    Registered.Invoke(registration);
    return registration;
}

void BackgroundTaskRegistry::UnregisterAll(bool cancelTask) {
    std::vector<BackgroundTaskRegistration> removed;
    {
        std::lock_guard lock(mutex_);
        // Empties the list in one step, so a registration is announced as removed by one caller
        // only.
        removed.swap(tasks_);
    }
    for (const BackgroundTaskRegistration& registration : removed) Unregistered.Invoke(registration, cancelTask);
}

}  // namespace lumora
