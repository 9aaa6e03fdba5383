/*
 * Runs the panel exchanges on one thread that lives from construction to Stop, with a cancellation
 * signal for each running exchange.
 */
#include "control/PanelLanLink.h"

namespace lumora {

// The work guard keeps run() from returning while no exchange is queued.
PanelLanLink::PanelLanLink() : work_(asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}

PanelLanLink::~PanelLanLink() { Stop(); }

bool PanelLanLink::Start(asio::awaitable<std::string> exchange, Done done) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    // An awaitable can only be moved; the shared pointer keeps the posted handler copyable.
    auto shared = std::make_shared<asio::awaitable<std::string>>(std::move(exchange));
    asio::post(io_, [this, shared, done = std::move(done)] {
        // List iterators stay valid while other exchanges come and go, so each completion can
        // erase its own signal.
        const auto cancel = cancels_.emplace(cancels_.end());
        asio::co_spawn(io_, std::move(*shared),
                       asio::bind_cancellation_slot(
                           cancel->slot(), [this, cancel, done](std::exception_ptr error, std::string reply) {
                               cancels_.erase(cancel);
                               done(error ? std::string("Exception: the panel exchange ended unexpectedly")
                                          : std::move(reply));
                           }));
    });
    return true;
}

void PanelLanLink::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    asio::post(io_, [this] {
        for (asio::cancellation_signal& cancel : cancels_) cancel.emit(asio::cancellation_type::all);
    });
    // Without the guard, run() returns once the cancelled exchanges have ended, which lets the
    // join finish.
    work_.reset();
    thread_.join();
}

}  // namespace lumora
