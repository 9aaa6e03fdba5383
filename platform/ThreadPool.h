#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumora::platform {

// Worker threads for blocking work (HTTP, files, SQLite, crypto, serial and TCP).
class ThreadPool {
public:
    explicit ThreadPool(unsigned threadCount = DefaultThreadCount());
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Submit(std::function<void()> job);

    static unsigned DefaultThreadCount();
    // The process's pool, created on first use.
    static ThreadPool& Shared();

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace lumora::platform
