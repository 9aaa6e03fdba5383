/*
 * Repeats a tick by scheduling one dispatcher callback at a time, each arming the next before it
 * runs the handler. The pending schedule id lives in a shared State that the callback holds
 * weakly, so the callback can tell that its timer was destroyed. A process-wide check, if its
 * owner still keeps it, runs before the handler and can cancel that tick.
 */
#include "platform/DispatcherTimer.h"

#include <mutex>
#include <optional>

#include "platform/UnhandledError.h"

namespace lumora::platform {

namespace {
// A zero interval would tick without letting time pass.
constexpr Duration kShortestInterval = std::chrono::milliseconds{1};

std::mutex tickCheckMutex;
std::weak_ptr<const std::function<void()>> tickCheck;

std::shared_ptr<const std::function<void()>> CurrentTickCheck() {
    std::lock_guard lock(tickCheckMutex);
    // Returns an owning pointer, so the check stays alive while it runs, and runs without the
    // mutex held.
    return tickCheck.lock();
}
}  // namespace

struct DispatcherTimer::State {
    Duration interval{0};
    std::optional<Dispatcher::ScheduleId> scheduled;
};

DispatcherTimer::DispatcherTimer(Dispatcher& dispatcher)
    : dispatcher_(dispatcher), state_(std::make_shared<State>()) {}

DispatcherTimer::~DispatcherTimer() { Stop(); }

Duration DispatcherTimer::Interval() const { return state_->interval; }

void DispatcherTimer::SetInterval(Duration interval) {
    state_->interval = interval;
    // A running timer starts a full new interval from now; a stopped one stays stopped.
    if (IsEnabled()) Start();
}

void DispatcherTimer::Start() {
    Stop();
    ScheduleNext(dispatcher_.GetClock().SteadyNow() + std::max(state_->interval, kShortestInterval));
}

void DispatcherTimer::Stop() {
    if (state_->scheduled) {
        dispatcher_.CancelScheduled(*state_->scheduled);
        state_->scheduled.reset();
    }
}

bool DispatcherTimer::IsEnabled() const { return state_->scheduled.has_value(); }

void DispatcherTimer::SetTickCheck(std::weak_ptr<const std::function<void()>> check) {
    std::lock_guard lock(tickCheckMutex);
    tickCheck = std::move(check);
}

void DispatcherTimer::ScheduleNext(SteadyTime due) {
    std::weak_ptr<State> weak = state_;
    state_->scheduled = dispatcher_.ScheduleAt(due, [this, weak] {
        const auto state = weak.lock();
        // The timer is gone, so nothing reached through this may be touched.
        if (!state) return;
        state->scheduled.reset();
        // Armed before the handler runs, so a Stop inside the handler cancels the next tick. The
        // interval counts from now, not from the due moment: a 100 ms tick due at 1000 but run at
        // 1030 is followed by one at 1130, without catching up.
        ScheduleNext(dispatcher_.GetClock().SteadyNow() + std::max(state->interval, kShortestInterval));
        if (const auto check = CurrentTickCheck()) {
            const auto armed = state->scheduled;
            RunGuarded(*check, "DispatcherTimer.TickCheck");
            // A stop or destruction clears the id and a restart replaces it. The local state
            // pointer keeps this comparison valid even when the check destroyed the timer.
            if (state->scheduled != armed) return;
        }
        if (Tick) {
            // The handler may replace Tick or destroy the timer, so a copy is run.
            auto tick = Tick;
            RunGuarded(tick, "DispatcherTimer.Tick");
        }
    });
}

}  // namespace lumora::platform
