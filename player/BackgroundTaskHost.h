#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "foundation/BackgroundTaskRegistry.h"
#include "platform/Dispatcher.h"
#include "platform/DispatcherTimer.h"

namespace lumora {

// Runs the app's registered background tasks inside the player: a repeating dispatcher timer for
// each time trigger, and each raw push notification for each push trigger. Every firing is one
// App::OnBackgroundActivated on the UI dispatcher (its blocking steps run on the pool); a time
// trigger whose previous run has not ended skips the firing. Registrations made before Start are
// armed by it; an unregistration stops its trigger. Events may come from any thread; the rest is UI
// thread. Create with std::make_shared.
class BackgroundTaskHost : public std::enable_shared_from_this<BackgroundTaskHost> {
public:
    explicit BackgroundTaskHost(platform::Dispatcher& dispatcher = platform::Dispatcher::Current());
    ~BackgroundTaskHost();
    BackgroundTaskHost(const BackgroundTaskHost&) = delete;
    BackgroundTaskHost& operator=(const BackgroundTaskHost&) = delete;

    void Start();
    // Stops every trigger and hears of no registration or push any more.
    void Stop();

    // How many activations are running.
    int RunningActivations() const { return runningActivations_; }

private:
    void Arm(const BackgroundTaskRegistration& task);
    void Disarm(std::uint64_t taskId);
    void OnPush(const std::string& content);
    void FireTimeTrigger(std::uint64_t taskId, const std::string& name);
    void Activate(std::string taskName, std::optional<std::string> rawNotification, std::optional<std::uint64_t> taskId);
    // Runs the work on the dispatcher while this host lives.
    template <typename Work>
    void PostToHost(Work work);

    platform::Dispatcher& dispatcher_;
    std::optional<EventHandlerList<const BackgroundTaskRegistration&>::Token> registered_;
    std::optional<EventHandlerList<const BackgroundTaskRegistration&, bool>::Token> unregistered_;
    std::optional<EventHandlerList<const std::string&>::Token> pushed_;
    std::map<std::uint64_t, std::unique_ptr<platform::DispatcherTimer>> timers_;
    std::map<std::uint64_t, std::string> pushTasks_;
    std::set<std::uint64_t> runningTimeTasks_;
    int runningActivations_ = 0;
};

}  // namespace lumora
