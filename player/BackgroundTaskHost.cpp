#include "player/BackgroundTaskHost.h"

#include <exception>
#include <utility>
#include <variant>

#include "foundation/LogHelper.h"
#include "player/App.h"

namespace lumora {

BackgroundTaskHost::BackgroundTaskHost(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

BackgroundTaskHost::~BackgroundTaskHost() { Stop(); }

template <typename Work>
void BackgroundTaskHost::PostToHost(Work work) {
    dispatcher_.Post([weak = weak_from_this(), work = std::move(work)]() mutable {
        if (const auto self = weak.lock()) work(*self);
    });
}

void BackgroundTaskHost::Start() {
    BackgroundTaskRegistry& registry = BackgroundTaskRegistry::Current();
    if (!registered_) {
        registered_ = registry.Registered.Add([this](const BackgroundTaskRegistration& task) {
            PostToHost([task](BackgroundTaskHost& host) { host.Arm(task); });
        });
        unregistered_ = registry.Unregistered.Add([this](const BackgroundTaskRegistration& task, bool) {
            PostToHost([taskId = task.TaskId](BackgroundTaskHost& host) { host.Disarm(taskId); });
        });
        pushed_ = registry.PushNotificationReceived.Add([this](const std::string& content) {
            PostToHost([content](BackgroundTaskHost& host) { host.OnPush(content); });
        });
    }
    for (const BackgroundTaskRegistration& task : registry.AllTasks()) Arm(task);
}

void BackgroundTaskHost::Stop() {
    BackgroundTaskRegistry& registry = BackgroundTaskRegistry::Current();
    if (registered_) registry.Registered.Remove(*registered_);
    if (unregistered_) registry.Unregistered.Remove(*unregistered_);
    if (pushed_) registry.PushNotificationReceived.Remove(*pushed_);
    registered_.reset();
    unregistered_.reset();
    pushed_.reset();
    timers_.clear();
    pushTasks_.clear();
}

void BackgroundTaskHost::Arm(const BackgroundTaskRegistration& task) {
    if (timers_.contains(task.TaskId) || pushTasks_.contains(task.TaskId)) return;
    if (std::holds_alternative<PushNotificationTrigger>(task.Trigger)) {
        pushTasks_.emplace(task.TaskId, task.Name);
        return;
    }
    const TimeTrigger& trigger = std::get<TimeTrigger>(task.Trigger);
    auto timer = std::make_unique<platform::DispatcherTimer>(dispatcher_);
    timer->SetInterval(trigger.FreshnessTime);
    timer->Tick = [this, taskId = task.TaskId, name = task.Name, oneShot = trigger.OneShot] {
        if (oneShot) Disarm(taskId);
        FireTimeTrigger(taskId, name);
    };
    timer->Start();
    timers_.emplace(task.TaskId, std::move(timer));
}

void BackgroundTaskHost::Disarm(std::uint64_t taskId) {
    if (const auto found = timers_.find(taskId); found != timers_.end()) {
        found->second->Stop();
        // The tick that disarms a one-shot timer is still running on it.
        dispatcher_.Post([timer = std::shared_ptr<platform::DispatcherTimer>(std::move(found->second))] {});
        timers_.erase(found);
    }
    pushTasks_.erase(taskId);
}

void BackgroundTaskHost::OnPush(const std::string& content) {
    for (const auto& [taskId, name] : pushTasks_) Activate(name, content, std::nullopt);
}

void BackgroundTaskHost::FireTimeTrigger(std::uint64_t taskId, const std::string& name) {
    if (runningTimeTasks_.contains(taskId)) {
        LogHelper::LogMessage("Background task " + name + " is still running; this trigger is skipped");
        return;
    }
    runningTimeTasks_.insert(taskId);
    Activate(name, std::nullopt, taskId);
}

void BackgroundTaskHost::Activate(std::string taskName, std::optional<std::string> rawNotification,
                                  std::optional<std::uint64_t> taskId) {
    ++runningActivations_;
    auto run = [](std::weak_ptr<BackgroundTaskHost> weak, BackgroundActivatedEventArgs args,
                  std::optional<std::uint64_t> timeTask) -> platform::Task<void> {
        try {
            co_await App::OnBackgroundActivated(std::move(args));
        } catch (...) {
            App::App_UnhandledException(std::current_exception(), "BackgroundTaskHost.Activate");
        }
        if (const auto self = weak.lock()) {
            --self->runningActivations_;
            if (timeTask) self->runningTimeTasks_.erase(*timeTask);
        }
    };
    BackgroundActivatedEventArgs args{std::move(taskName), std::move(rawNotification)};
    platform::Task<void> activation = run(weak_from_this(), std::move(args), taskId);
}

}  // namespace lumora
