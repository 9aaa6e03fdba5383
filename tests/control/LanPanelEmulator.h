#pragma once

#include <asio.hpp>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumora::testing {

// A display panel on a loopback port speaking the LAN protocol: it greets with its protocol word,
// its mode and a challenge, checks the digest of a protected message and answers the command.
class LanPanelEmulator {
public:
    enum class Fault { None, SilentGreeting, SilentAnswer, CloseAfterGreeting, GarbageGreeting };
    struct Options {
        std::string protocol = "NTC";
        bool isProtected = true;
        std::string challenge = "k3x9q2";
        std::string userName = "admin1";
        std::string password = "qwertyuio";
        Fault fault = Fault::None;
        bool power = false;
        bool muted = false;
    };

    explicit LanPanelEmulator(Options options);
    ~LanPanelEmulator();

    std::uint16_t Port() const { return port_; }
    // The messages received, one a connection that sent one.
    std::vector<std::string> Messages();
    int Connections() const { return connections_; }
    void SetFault(Fault fault);

private:
    void Serve();
    std::string Answer(const std::string& message);

    Options options_;
    std::mutex mutex_;
    std::vector<std::string> messages_;
    std::atomic<int> connections_{0};
    std::atomic<bool> stopping_{false};
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_{io_};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// MD5 of a text as lower-case hexadecimal digits.
std::string Md5Hex(const std::string& text);

}  // namespace lumora::testing
