#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "control/SerialPortGate.h"
#include "platform/Task.h"

namespace lumora {

// One opened serial port, held against other exchanges of this process until it is destroyed.
class SerialLink {
public:
    // Opens the port at 8 data bits, no parity, one stop bit and no handshake: up to attempts tries,
    // retryDelay apart (one try for a port that failed its whole window last time); a stop of the
    // player ends the tries. Each try runs on the pool and the gaps are dispatcher delays, so no
    // thread waits for the port. Resumes on the dispatcher with the link, or none when it did not
    // open. The gate must outlive the task; the port is copied before the first wait.
    static platform::Task<std::unique_ptr<SerialLink>> Open(SerialPortGate& gate, const std::string& port,
                                                            std::uint32_t baudRate, int attempts,
                                                            std::chrono::milliseconds retryDelay);
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    void Write(std::string_view bytes, std::chrono::milliseconds timeout);
    // What the panel answers: up to 128 bytes, ending at ETX or at a silence of gap after the first
    // bytes; empty when nothing came within timeout.
    std::string ReadReply(std::chrono::milliseconds timeout, std::chrono::milliseconds gap);

    const std::string& Port() const { return port_; }

private:
    // One try: the open link, or none, with the system's refusal when it was not held elsewhere.
    struct OpenTry {
        std::unique_ptr<SerialLink> link;
        std::optional<std::string> refusal;
    };

    SerialLink(SerialPortGate& gate, std::string port);
    static OpenTry TryOpen(SerialPortGate& gate, const std::string& port, std::uint32_t baudRate);

    SerialPortGate& gate_;
    std::string port_;
    asio::io_context io_;
    asio::serial_port serial_{io_};
};

}  // namespace lumora
