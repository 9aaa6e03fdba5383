/*
 * Queues posted work and timers under one mutex and runs them only inside the Run, Advance and
 * Stall calls, with the mutex released so that work may post or schedule again. Before a timer
 * fires the clock is advanced to its due moment, and posted work is drained between timers. Other
 * threads may post or report external work; the condition variable then wakes the draining thread.
 */
#include "platform/ManualDispatcher.h"

#include <stdexcept>

#include "platform/UnhandledError.h"

namespace lumora::platform {

namespace {
constexpr auto kExternalWorkPatience = std::chrono::seconds{60};
}

ManualDispatcher::ManualDispatcher() : uiThread_(std::this_thread::get_id()) {}

void ManualDispatcher::Post(Work work) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    posted_.push_back(std::move(work));
    changed_.notify_all();
}

bool ManualDispatcher::HasThreadAccess() const { return std::this_thread::get_id() == uiThread_; }

Dispatcher::ScheduleId ManualDispatcher::ScheduleAt(SteadyTime due, Work work) {
    std::lock_guard lock(mutex_);
    const ScheduleId id = nextId_++;
    if (closed_) return id;
    // The rising sequence number breaks ties, so two timers due at the same moment fire in the
    // order they were scheduled.
    const auto key = std::make_pair(due, nextSequence_++);
    timers_.emplace(key, std::make_pair(id, std::move(work)));
    timerKeys_.emplace(id, key);
    return id;
}

void ManualDispatcher::CancelScheduled(ScheduleId id) {
    std::lock_guard lock(mutex_);
    const auto found = timerKeys_.find(id);
    if (found == timerKeys_.end()) return;
    timers_.erase(found->second);
    timerKeys_.erase(found);
}

void ManualDispatcher::BeginExternalWork() {
    std::lock_guard lock(mutex_);
    ++externalWork_;
}

void ManualDispatcher::EndExternalWork() {
    // Notified under the lock: the dispatcher may be destroyed as soon as the waiter sees the change.
    std::lock_guard lock(mutex_);
    --externalWork_;
    changed_.notify_all();
}

void ManualDispatcher::Close() {
    // Declared before the lock so that they are destroyed after it is released: destroying dropped
    // work may run code that calls back here and would deadlock on the mutex.
    std::deque<Work> dropped;
    std::map<std::pair<SteadyTime, std::uint64_t>, std::pair<ScheduleId, Work>> droppedTimers;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(posted_);
    droppedTimers.swap(timers_);
    timerKeys_.clear();
}

void ManualDispatcher::RunUntilIdle() {
    for (;;) {
        Work work;
        {
            std::unique_lock lock(mutex_);
            // While external work is outstanding an empty queue is not yet idle, since a job may
            // still post. Neither work nor a zero count within 60 seconds makes this throw.
            const bool settled = changed_.wait_for(lock, kExternalWorkPatience, [this] {
                return !posted_.empty() || externalWork_ == 0;
            });
            if (!settled) throw std::runtime_error("pool work did not finish in time");
            if (posted_.empty()) return;
            work = std::move(posted_.front());
            posted_.pop_front();
        }
        RunGuarded(work, "Dispatcher.Post");
    }
}

bool ManualDispatcher::RunOneDueTimer(SteadyTime limit) {
    Work work;
    {
        std::lock_guard lock(mutex_);
        if (timers_.empty()) return false;
        const auto first = timers_.begin();
        const SteadyTime due = first->first.first;
        if (due > limit) return false;
        work = std::move(first->second.second);
        timerKeys_.erase(first->second.first);
        timers_.erase(first);
        clock_.AdvanceSteadyTo(due);
    }
    RunGuarded(work, "Dispatcher.ScheduleAt");
    return true;
}

// The earliest timer is looked up anew after each one fires, so a timer at 1 s that schedules
// another for 2 s has both fired by an advance to 3 s.
void ManualDispatcher::AdvanceTo(SteadyTime moment) {
    RunUntilIdle();
    while (RunOneDueTimer(moment)) RunUntilIdle();
    clock_.AdvanceSteadyTo(moment);
    RunUntilIdle();
}

void ManualDispatcher::AdvanceBy(Duration by) { AdvanceTo(clock_.SteadyNow() + by); }

void ManualDispatcher::StallFor(Duration by) {
    RunUntilIdle();
    clock_.Advance(by);
    AdvanceTo(clock_.SteadyNow());
}

std::size_t ManualDispatcher::PendingTimerCount() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

std::optional<SteadyTime> ManualDispatcher::NextTimerDue() const {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

}  // namespace lumora::platform
