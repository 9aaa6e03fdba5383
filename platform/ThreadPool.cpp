#include "platform/ThreadPool.h"

#include <algorithm>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

ThreadPool::ThreadPool(unsigned threadCount) {
    threadCount = std::max(1u, threadCount);
    threads_.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i) threads_.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    available_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void ThreadPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    available_.notify_one();
}

unsigned ThreadPool::DefaultThreadCount() {
    return std::clamp(std::thread::hardware_concurrency(), 4u, 16u);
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
        }
        try {
            job();
        } catch (const std::exception& error) {
            WriteDiagnostic(std::string("pool job failed: ") + error.what());
        } catch (...) {
            WriteDiagnostic("pool job failed with an unknown error");
        }
    }
}

}  // namespace lumora::platform
