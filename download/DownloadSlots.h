#pragma once

#include <coroutine>

#include "platform/Task.h"

namespace lumora {

// At most a number of downloads at once: the batch waits for a free slot before it starts the next
// file, and at its end until every file is done. UI thread.
class DownloadSlots {
public:
    explicit DownloadSlots(int limit) : limit_(limit) {}
    DownloadSlots(const DownloadSlots&) = delete;
    DownloadSlots& operator=(const DownloadSlots&) = delete;

    auto FreeSlot() { return Waiter{*this, &DownloadSlots::HasFreeSlot}; }
    auto AllDone() { return Waiter{*this, &DownloadSlots::IsIdle}; }

    // Holds a slot while the download runs; its failure frees the slot and is passed on.
    platform::Task<void> Run(platform::Task<void> download);

private:
    using Condition = bool (DownloadSlots::*)() const;

    struct Waiter {
        DownloadSlots& slots;
        Condition condition;
        bool await_ready() const { return (slots.*condition)(); }
        void await_suspend(std::coroutine_handle<> handle) {
            slots.waiter_ = handle;
            slots.waitingFor_ = condition;
        }
        void await_resume() const {}
    };

    bool HasFreeSlot() const { return running_ < limit_; }
    bool IsIdle() const { return running_ == 0; }

    int limit_;
    int running_ = 0;
    std::coroutine_handle<> waiter_;
    Condition waitingFor_ = nullptr;
};

}  // namespace lumora
