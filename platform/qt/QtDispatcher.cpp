/*
 * Runs work on the thread that created the object, either when its event loop gets to it or at a
 * due moment. Scheduled entries sit in a map by id, each with its own timer; Fire re-arms an entry
 * that woke early or takes it out and runs it. Only the closed flag is atomic: the map and the id
 * counter have no lock, so scheduling and cancelling belong on the UI thread.
 */
#include "platform/qt/QtDispatcher.h"

#include <QMetaObject>
#include <algorithm>

#include "platform/UnhandledError.h"

namespace lumora::platform {

namespace {
// Well below what a Qt timer's int milliseconds hold (about 24.8 days).
constexpr std::chrono::milliseconds kLongestStep = std::chrono::hours{24};
}

QtDispatcher::QtDispatcher(QObject* parent) : QObject(parent), uiThread_(std::this_thread::get_id()) {}

QtDispatcher::~QtDispatcher() = default;

void QtDispatcher::Post(Work work) {
    if (closed_) return;
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work)] {
            // Checked again because Close may have come while the work was queued.
            if (!closed_) RunGuarded(work, "Dispatcher.Post");
        },
        Qt::QueuedConnection);
}

bool QtDispatcher::HasThreadAccess() const { return std::this_thread::get_id() == uiThread_; }

Dispatcher::ScheduleId QtDispatcher::ScheduleAt(SteadyTime due, Work work) {
    const ScheduleId id = nextId_++;
    if (closed_) return id;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer.get(), &QTimer::timeout, this, [this, id] { Fire(id); });
    scheduled_.emplace(id, Scheduled{due, std::move(work), std::move(timer)});
    Arm(id);
    return id;
}

void QtDispatcher::CancelScheduled(ScheduleId id) {
    const auto found = scheduled_.find(id);
    if (found == scheduled_.end()) return;
    found->second.timer->stop();
    found->second.timer.release()->deleteLater();
    scheduled_.erase(found);
}

void QtDispatcher::Close() {
    closed_ = true;
    for (auto& [id, entry] : scheduled_) entry.timer->stop();
    scheduled_.clear();
}

void QtDispatcher::Arm(ScheduleId id) {
    auto& entry = scheduled_.at(id);
    const auto remaining = entry.due - clock_.SteadyNow();
    // Rounding up avoids waking before the due moment: 2.3 ms left waits 3 ms. An overdue entry
    // waits 0 ms; 30 hours left waits 24, then Fire arms the remaining 6.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(remaining);
    wait = std::clamp(wait, std::chrono::milliseconds{0}, kLongestStep);
    entry.timer->start(static_cast<int>(wait.count()));
}

void QtDispatcher::Fire(ScheduleId id) {
    const auto found = scheduled_.find(id);
    if (found == scheduled_.end()) return;
    if (clock_.SteadyNow() < found->second.due) {
        Arm(id);
        return;
    }
    Work work = std::move(found->second.work);
    // This timer is still emitting its timeout, so its deletion is left to the event loop. The
    // entry goes before the work runs, so the work finds the map without it.
    found->second.timer.release()->deleteLater();
    scheduled_.erase(found);
    RunGuarded(work, "Dispatcher.ScheduleAt");
}

}  // namespace lumora::platform
