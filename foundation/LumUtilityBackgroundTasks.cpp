/*
 * Registers the app's two background tasks when access is granted, and removes all of the app's
 * tasks on request. Registration takes one list of the existing tasks and adds only the names
 * missing from it, so a repeated call leaves existing registrations alone.
 */
#include "foundation/LumUtilityBackgroundTasks.h"

#include <algorithm>

#include "foundation/BackgroundTaskRegistry.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"

namespace lumora::LumUtility {

namespace {

constexpr std::chrono::minutes TRIGGER_TASK_FRESHNESS{15};

bool IsRegistered(const std::vector<BackgroundTaskRegistration>& tasks, const std::string& name) {
    return std::ranges::any_of(tasks, [&](const BackgroundTaskRegistration& task) { return task.Name == name; });
}

}  // namespace

void RegisterBackgroundTask() {
    try {
        BackgroundTaskRegistry& registry = BackgroundTaskRegistry::Current();
        const BackgroundAccessStatus access = registry.RequestAccess();
        if (access == BackgroundAccessStatus::DeniedBySystemPolicy || access == BackgroundAccessStatus::DeniedByUser)
            return;
        const auto tasks = registry.AllTasks();
        if (!IsRegistered(tasks, LumConstants::PERIODIC_TASK_NAME))
            registry.Register(LumConstants::PERIODIC_TASK_NAME, TimeTrigger{TRIGGER_TASK_FRESHNESS, false});
        // If registering the periodic task throws, control goes to the log and this task is left
        // for a later call.
        if (!IsRegistered(tasks, LumConstants::PUSH_NOTIFIER_TASK_NAME))
            registry.Register(LumConstants::PUSH_NOTIFIER_TASK_NAME, PushNotificationTrigger{});
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.RegisterBackgroundTask");
    }
}

// No exception is caught here, so a failure in the registry reaches the caller.
void UnRegisterBackgroundTasks() { BackgroundTaskRegistry::Current().UnregisterAll(true); }

}  // namespace lumora::LumUtility
