#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Dispatcher.h"

namespace lumora::platform {

// A dispatcher in virtual time for tests. The thread that creates it is the UI thread;
// nothing runs until that thread asks.
class ManualDispatcher final : public Dispatcher {
public:
    ManualDispatcher();

    void Post(Work work) override;
    bool HasThreadAccess() const override;
    const Clock& GetClock() const override { return clock_; }
    ScheduleId ScheduleAt(SteadyTime due, Work work) override;
    void CancelScheduled(ScheduleId id) override;
    void BeginExternalWork() override;
    void EndExternalWork() override;
    void Close() override;

    ManualClock& VirtualClock() { return clock_; }

    // Runs posted work, waiting for outstanding pool jobs, until nothing is left; time stands still.
    void RunUntilIdle();
    // Moves time forward, firing each due timer at its own moment, in order.
    void AdvanceBy(Duration by);
    void AdvanceTo(SteadyTime moment);
    // A stall of the UI thread: time jumps forward first, then every due timer fires late.
    void StallFor(Duration by);
    std::size_t PendingTimerCount() const;
    // When the earliest timer is due; none without timers.
    std::optional<SteadyTime> NextTimerDue() const;

private:
    bool RunOneDueTimer(SteadyTime limit);

    ManualClock clock_;
    std::thread::id uiThread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Work> posted_;
    int externalWork_ = 0;
    bool closed_ = false;
    ScheduleId nextId_ = 1;
    std::uint64_t nextSequence_ = 0;
    std::map<std::pair<SteadyTime, std::uint64_t>, std::pair<ScheduleId, Work>> timers_;
    std::map<ScheduleId, std::pair<SteadyTime, std::uint64_t>> timerKeys_;
};

}  // namespace lumora::platform
