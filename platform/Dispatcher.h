#pragma once

#include <cstdint>
#include <functional>

#include "platform/Clock.h"

namespace lumora::platform {

// The UI thread. Work posted from any thread runs on it in order; scheduled work runs on it
// no earlier than its due moment.
class Dispatcher {
public:
    using Work = std::function<void()>;
    using ScheduleId = std::uint64_t;

    virtual ~Dispatcher() = default;

    virtual void Post(Work work) = 0;
    virtual bool HasThreadAccess() const = 0;
    virtual const Clock& GetClock() const = 0;

    // UI thread only.
    virtual ScheduleId ScheduleAt(SteadyTime due, Work work) = 0;
    virtual void CancelScheduled(ScheduleId id) = 0;

    // The stop: scheduled work is cancelled, and work posted or scheduled from now on is dropped.
    virtual void Close() {}

    // Work running elsewhere that will post back: a manual dispatcher waits for it when idle.
    virtual void BeginExternalWork() {}
    virtual void EndExternalWork() {}

    // The process's UI dispatcher.
    static Dispatcher& Current();
    static bool HasCurrent();
    static void SetCurrent(Dispatcher* dispatcher);
};

// Installs a dispatcher, and its clock, as the current ones for a scope.
class ScopedCurrentDispatcher {
public:
    explicit ScopedCurrentDispatcher(Dispatcher& dispatcher);
    ~ScopedCurrentDispatcher();
    ScopedCurrentDispatcher(const ScopedCurrentDispatcher&) = delete;
    ScopedCurrentDispatcher& operator=(const ScopedCurrentDispatcher&) = delete;

private:
    Dispatcher* previous_;
    ScopedCurrentClock clock_;
};

}  // namespace lumora::platform
