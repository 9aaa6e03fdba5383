#pragma once

#include <coroutine>
#include <deque>

namespace lumora::platform {

// A section that tasks run one at a time, in the order they came: co_await Enter() goes on at once
// when the section is free, otherwise once every earlier task has left, resumed on the dispatcher.
// Each Enter() is matched by one Leave(). UI thread only.
class OneAtATime {
public:
    OneAtATime() = default;
    OneAtATime(const OneAtATime&) = delete;
    OneAtATime& operator=(const OneAtATime&) = delete;

    auto Enter() { return EnterAwaiter{*this}; }
    void Leave();

private:
    struct EnterAwaiter {
        OneAtATime& section;
        bool await_ready() const noexcept {
            if (section.busy_) return false;
            section.busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { section.waiting_.push_back(handle); }
        void await_resume() const noexcept {}
    };

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
};

}  // namespace lumora::platform
