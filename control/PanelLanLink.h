#pragma once

#include <asio.hpp>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace lumora {

// The thread and io_context the LAN panel exchanges run on: every connect, read, write and wait of
// those exchanges is asynchronous here, so a panel that hangs holds no other thread.
class PanelLanLink {
public:
    using Done = std::function<void(std::string)>;

    PanelLanLink();
    ~PanelLanLink();
    PanelLanLink(const PanelLanLink&) = delete;
    PanelLanLink& operator=(const PanelLanLink&) = delete;

    // Runs the exchange on the link's thread and hands its reply to done there; false, and done
    // not called, once the link is stopping.
    bool Start(asio::awaitable<std::string> exchange, Done done);
    // Cancels the exchanges in progress (each still hands its failure reply to its done), waits for
    // their end and joins the thread. Later calls do nothing.
    void Stop();

private:
    std::mutex mutex_;
    bool stopping_ = false;
    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    // One a running exchange; touched on the link's thread only.
    std::list<asio::cancellation_signal> cancels_;
    std::thread thread_;
};

}  // namespace lumora
