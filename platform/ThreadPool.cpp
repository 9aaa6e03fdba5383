/*
 * Runs queued jobs on a fixed set of threads that share one queue, one mutex and two conditions.
 * Submit wakes a worker through available_, and the last worker to go idle wakes Stop through
 * idle_. Refusing jobs and stopping are separate flags, so that Stop can close the entrance while
 * the workers still empty the queue.
 */
#include "platform/ThreadPool.h"

#include <algorithm>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

ThreadPool::ThreadPool(unsigned threadCount) {
    // With zero threads a submitted job would wait in the queue forever.
    threadCount = std::max(1u, threadCount);
    threads_.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i) threads_.emplace_back([this] { Work(); });
}

// Queued jobs still run here, since a worker leaves only when it finds the queue empty.
ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    available_.notify_all();
    for (auto& thread : threads_) thread.join();
}

bool ThreadPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (refusing_) return false;
        jobs_.push_back(std::move(job));
    }
    available_.notify_one();
    return true;
}

bool ThreadPool::Stop(std::chrono::milliseconds grace) {
    std::deque<std::function<void()>> dropped;
    bool finished = false;
    {
        std::unique_lock lock(mutex_);
        refusing_ = true;
        // An empty queue is not enough: the last job taken from it may still be running.
        finished = idle_.wait_for(lock, grace, [this] { return jobs_.empty() && running_ == 0; });
        dropped.swap(jobs_);
        stopping_ = true;
    }
    available_.notify_all();
    if (!dropped.empty()) WriteDiagnostic(std::to_string(dropped.size()) + " queued pool jobs dropped at the stop");
    // The dropped jobs are destroyed outside the lock, because destroying what they captured can
    // run other code.
    dropped.clear();
    for (auto& thread : threads_) {
        // Joining would wait for the overrunning job beyond grace, so then all workers are
        // detached, idle ones too.
        if (finished)
            thread.join();
        else
            thread.detach();
    }
    threads_.clear();
    return finished;
}

// Two hardware threads give 4 workers and sixteen give 8; an unknown count, reported as 0, gives
// 4.
unsigned ThreadPool::DefaultThreadCount() {
    // Its jobs mostly wait on the network, files and SQLite; downloads have a pool of their own.
    return std::clamp(std::thread::hardware_concurrency(), 4u, 8u);
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool;
    return pool;
}

void ThreadPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            available_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        try {
            job();
        } catch (const std::exception& error) {
            WriteDiagnostic(std::string("pool job failed: ") + error.what());
        } catch (...) {
            WriteDiagnostic("pool job failed with an unknown error");
        }
        // Frees the job's captures before it stops counting as running, so they are gone when Stop
        // sees the pool idle.
        job = nullptr;
        std::lock_guard lock(mutex_);
        if (--running_ == 0 && jobs_.empty()) idle_.notify_all();
    }
}

}  // namespace lumora::platform
