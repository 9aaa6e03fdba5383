#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "platform/Dispatcher.h"

namespace lumora::platform {

// The UI dispatcher over the Qt event loop of the thread that creates it. Scheduled work uses
// precise single-shot timers, re-armed in steps for due moments beyond what one Qt timer holds,
// and re-armed again when Qt wakes up before the due moment.
class QtDispatcher final : public QObject, public Dispatcher {
    Q_OBJECT
public:
    explicit QtDispatcher(QObject* parent = nullptr);
    ~QtDispatcher() override;

    void Post(Work work) override;
    bool HasThreadAccess() const override;
    const Clock& GetClock() const override { return clock_; }
    ScheduleId ScheduleAt(SteadyTime due, Work work) override;
    void CancelScheduled(ScheduleId id) override;
    void Close() override;

private:
    struct Scheduled {
        SteadyTime due;
        Work work;
        std::unique_ptr<QTimer> timer;
    };
    void Arm(ScheduleId id);
    void Fire(ScheduleId id);

    SystemClock clock_;
    std::atomic<bool> closed_{false};
    std::thread::id uiThread_;
    ScheduleId nextId_ = 1;
    std::map<ScheduleId, Scheduled> scheduled_;
};

}  // namespace lumora::platform
