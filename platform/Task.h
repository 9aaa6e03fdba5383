#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/Dispatcher.h"
#include "platform/ThreadPool.h"

namespace lumora::platform {

// A failure that escaped a task nobody awaits: reported as unhandled (UnhandledError.h) from "Task".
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
// its result (or its failure). The job must be a named local that lives until the await ends:
// GCC 12 destroys a lambda temporary of a co_await expression twice. For the same reason the
// awaiter keeps its state on the heap and has a trivial destructor.
template <typename Job>
class PoolAwaiter {
public:
    using Result = std::invoke_result_t<Job&>;

    PoolAwaiter(Job& job, ThreadPool& pool, Dispatcher& dispatcher)
        : state_(new State{&job, {}, {}}), pool_(&pool), dispatcher_(&dispatcher) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        State* state = state_;
        Dispatcher* dispatcher = dispatcher_;
        dispatcher->BeginExternalWork();
        pool_->Submit([state, dispatcher, handle] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    (*state->job)();
                } else {
                    state->result.emplace((*state->job)());
                }
            } catch (...) {
                state->error = std::current_exception();
            }
            dispatcher->Post([handle] { handle.resume(); });
            dispatcher->EndExternalWork();
        });
    }
    Result await_resume() {
        const std::unique_ptr<State> state(state_);
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<Result>) return std::move(*state->result);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    struct State {
        Job* job;
        std::optional<Stored> result;
        std::exception_ptr error;
    };
    State* state_;
    ThreadPool* pool_;
    Dispatcher* dispatcher_;
};

template <typename Job>
PoolAwaiter<std::remove_reference_t<Job>> RunOnPool(Job&& job, ThreadPool& pool, Dispatcher& dispatcher) {
    static_assert(std::is_lvalue_reference_v<Job>,
                  "RunOnPool takes a named job: GCC 12 destroys a lambda temporary of a co_await twice");
    return {job, pool, dispatcher};
}

template <typename Job>
PoolAwaiter<std::remove_reference_t<Job>> RunOnPool(Job&& job) {
    static_assert(std::is_lvalue_reference_v<Job>,
                  "RunOnPool takes a named job: GCC 12 destroys a lambda temporary of a co_await twice");
    return {job, ThreadPool::Shared(), Dispatcher::Current()};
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
