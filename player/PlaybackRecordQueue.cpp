/*
 * Jobs from every caller land in one process-wide deque. A flag guarded by the same mutex lets
 * Enqueue start a drain only when none is marked as running, and that drain takes jobs from the
 * front until the deque is empty.
 */
#include "player/PlaybackRecordQueue.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/Dispatcher.h"
#include "platform/ThreadPool.h"

namespace lumora {

namespace {

struct QueuedJob {
    std::function<void()> job;
    // Told about the outstanding work, so that a dispatcher in virtual time waits for it.
    platform::Dispatcher* dispatcher = nullptr;
};

struct Queue {
    std::mutex mutex;
    std::deque<QueuedJob> jobs;
    bool draining = false;
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

void Drain() {
    auto& queue = TheQueue();
    for (;;) {
        QueuedJob next;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.jobs.empty()) {
                // Cleared under the same lock that found the deque empty, so a job pushed a moment
                // later sees false and starts a new drain instead of being left behind.
                queue.draining = false;
                return;
            }
            next = std::move(queue.jobs.front());
            queue.jobs.pop_front();
        }
        try {
            // Runs outside the lock, so other threads can queue while a slow job is working.
            next.job();
        } catch (...) {
        }
        if (next.dispatcher) next.dispatcher->EndExternalWork();
    }
}

}  // namespace

void PlaybackRecordQueue::Enqueue(std::function<void()> job) {
    platform::Dispatcher* dispatcher = platform::Dispatcher::HasCurrent() ? &platform::Dispatcher::Current() : nullptr;
    // Counted before the job is visible in the deque, because a running drain may finish it and
    // call EndExternalWork at once.
    if (dispatcher) dispatcher->BeginExternalWork();
    auto& queue = TheQueue();
    bool startDrain = false;
    {
        std::lock_guard lock(queue.mutex);
        queue.jobs.push_back({std::move(job), dispatcher});
        startDrain = !std::exchange(queue.draining, true);
    }
    // A stopping pool takes no job: the caller writes the row itself.
    if (startDrain && !platform::ThreadPool::Shared().Submit(Drain)) Drain();
}

void PlaybackRecordQueue::WriteQueued() {
    auto& queue = TheQueue();
    {
        std::lock_guard lock(queue.mutex);
        if (queue.jobs.empty()) return;
        queue.draining = true;
    }
    Drain();
}

}  // namespace lumora
