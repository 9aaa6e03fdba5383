#pragma once

#include <chrono>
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

    // False, and the job dropped, once the pool is stopping.
    bool Submit(std::function<void()> job);

    // Refuses new jobs, lets the queued and running ones finish for at most grace, drops what is still
    // queued then and joins the threads. False when a job was still running at the end of grace: its
    // thread is left to end with the process.
    bool Stop(std::chrono::milliseconds grace);

    static unsigned DefaultThreadCount();
    // The process's pool, created on first use.
    static ThreadPool& Shared();

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable available_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    int running_ = 0;
    bool refusing_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace lumora::platform
