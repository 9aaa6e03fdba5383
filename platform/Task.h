#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/Dispatcher.h"
#include "platform/ThreadPool.h"

namespace lumora::platform {

// Called with a failure that escaped a task nobody awaits.
void SetUnhandledTaskErrorHandler(std::function<void(std::exception_ptr)> handler);
void ReportUnhandledTaskError(std::exception_ptr error);

template <typename T = void>
class Task;

namespace detail {

struct TaskPromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    bool detached = false;

    std::suspend_never initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    template <typename Promise>
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            auto& promise = handle.promise();
            if (promise.continuation) return promise.continuation;
            if (promise.detached) {
                if (promise.error) ReportUnhandledTaskError(promise.error);
                handle.destroy();
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    FinalAwaiter<TaskPromise> final_suspend() noexcept { return {}; }
    template <typename U>
    void return_value(U&& result) {
        value.emplace(std::forward<U>(result));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    FinalAwaiter<TaskPromise> final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
};

}  // namespace detail

// UI-thread code that waits. It starts at once, returns to its caller at its first wait and
// resumes where its awaitable resumes it (the dispatcher). Dropping an unfinished task lets it
// run to its end on its own.
template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    explicit Task(Handle handle) noexcept : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Release();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Release(); }

    bool IsCompleted() const noexcept { return handle_ && handle_.done(); }

    // The result of a completed task; rethrows its failure.
    decltype(auto) Result() const {
        auto& promise = handle_.promise();
        if (promise.error) std::rethrow_exception(promise.error);
        if constexpr (!std::is_void_v<T>) return *promise.value;
    }

    bool await_ready() const noexcept { return handle_.done(); }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept { handle_.promise().continuation = awaiting; }
    T await_resume() {
        auto& promise = handle_.promise();
        if (promise.error) std::rethrow_exception(promise.error);
        if constexpr (!std::is_void_v<T>) return std::move(*promise.value);
    }

private:
    void Release() noexcept {
        if (!handle_) return;
        if (handle_.done()) {
            handle_.destroy();
        } else {
            handle_.promise().detached = true;
        }
        handle_ = {};
    }

    Handle handle_;
};

namespace detail {
template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>{std::coroutine_handle<TaskPromise<T>>::from_promise(*this)};
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>{std::coroutine_handle<TaskPromise<void>>::from_promise(*this)};
}
}  // namespace detail

// co_await Delay(...): resumes on the dispatcher once the time has passed.
class DelayAwaiter {
public:
    DelayAwaiter(Dispatcher& dispatcher, Duration delay) : dispatcher_(dispatcher), delay_(delay) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        dispatcher_.ScheduleAt(dispatcher_.GetClock().SteadyNow() + std::max(delay_, Duration::zero()),
                               [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}

private:
    Dispatcher& dispatcher_;
    Duration delay_;
};

inline DelayAwaiter Delay(Duration delay) { return {Dispatcher::Current(), delay}; }
inline DelayAwaiter Delay(Dispatcher& dispatcher, Duration delay) { return {dispatcher, delay}; }

// co_await RunOnPool(job): runs the blocking job on the pool, resumes on the dispatcher with
// its result (or its failure).
template <typename Job>
class PoolAwaiter {
public:
    using Result = std::invoke_result_t<Job&>;

    PoolAwaiter(Job job, ThreadPool& pool, Dispatcher& dispatcher)
        : job_(std::move(job)), pool_(pool), dispatcher_(dispatcher) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        dispatcher_.BeginExternalWork();
        pool_.Submit([this, handle] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    job_();
                } else {
                    result_.emplace(job_());
                }
            } catch (...) {
                error_ = std::current_exception();
            }
            Dispatcher& dispatcher = dispatcher_;
            dispatcher.Post([handle] { handle.resume(); });
            dispatcher.EndExternalWork();
        });
    }
    Result await_resume() {
        if (error_) std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<Result>) return std::move(*result_);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    Job job_;
    ThreadPool& pool_;
    Dispatcher& dispatcher_;
    std::optional<Stored> result_;
    std::exception_ptr error_;
};

template <typename Job>
PoolAwaiter<std::decay_t<Job>> RunOnPool(Job&& job) {
    return {std::forward<Job>(job), ThreadPool::Shared(), Dispatcher::Current()};
}

template <typename Job>
PoolAwaiter<std::decay_t<Job>> RunOnPool(Job&& job, ThreadPool& pool, Dispatcher& dispatcher) {
    return {std::forward<Job>(job), pool, dispatcher};
}

// co_await ResumeOnDispatcher(): continues as posted work on the dispatcher.
class ResumeOnDispatcherAwaiter {
public:
    explicit ResumeOnDispatcherAwaiter(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { dispatcher_.Post([handle] { handle.resume(); }); }
    void await_resume() const noexcept {}

private:
    Dispatcher& dispatcher_;
};

inline ResumeOnDispatcherAwaiter ResumeOnDispatcher(Dispatcher& dispatcher = Dispatcher::Current()) {
    return ResumeOnDispatcherAwaiter{dispatcher};
}

}  // namespace lumora::platform
