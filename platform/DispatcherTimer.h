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

    // A check that runs on the UI thread before every tick of every timer, while its owner keeps it;
    // a tick whose timer the check stopped, restarted or destroyed is dropped. The latest set wins.
    static void SetTickCheck(std::weak_ptr<const std::function<void()>> check);

private:
    struct State;
    void ScheduleNext(SteadyTime due);

    Dispatcher& dispatcher_;
    std::shared_ptr<State> state_;
};

}  // namespace lumora::platform
