#pragma once

#include <functional>
#include <memory>

#include "platform/Dispatcher.h"

namespace lumora::platform {

// A repeating timer that ticks on the UI thread every Interval until stopped.
// Start on a running timer restarts it; a tick never comes before its due moment.
class DispatcherTimer {
public:
    explicit DispatcherTimer(Dispatcher& dispatcher = Dispatcher::Current());
    ~DispatcherTimer();
    DispatcherTimer(const DispatcherTimer&) = delete;
    DispatcherTimer& operator=(const DispatcherTimer&) = delete;

    Duration Interval() const;
    void SetInterval(Duration interval);
    void Start();
    void Stop();
    bool IsEnabled() const;

    // The tick handler; it may stop, restart or change the timer.
    std::function<void()> Tick;

private:
    struct State;
    void ScheduleNext(SteadyTime due);

    Dispatcher& dispatcher_;
    std::shared_ptr<State> state_;
};

}  // namespace lumora::platform
