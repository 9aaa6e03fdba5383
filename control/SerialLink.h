#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "control/SerialPortGate.h"

namespace lumora {

// One opened serial port, held against other exchanges of this process until it is destroyed.
class SerialLink {
public:
    // Opens the port at 8 data bits, no parity, one stop bit and no handshake: up to attempts tries,
    // retryDelay apart (one try for a port that failed its whole window last time). None when it did
    // not open.
    static std::unique_ptr<SerialLink> Open(SerialPortGate& gate, const std::string& port, std::uint32_t baudRate,
                                            int attempts, std::chrono::milliseconds retryDelay);
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    void Write(std::string_view bytes, std::chrono::milliseconds timeout);
    // What the panel answers: up to 128 bytes, ending at ETX or at a silence of gap after the first
    // bytes; empty when nothing came within timeout.
    std::string ReadReply(std::chrono::milliseconds timeout, std::chrono::milliseconds gap);

    const std::string& Port() const { return port_; }

private:
    SerialLink(SerialPortGate& gate, std::string port);

    SerialPortGate& gate_;
    std::string port_;
    asio::io_context io_;
    asio::serial_port serial_{io_};
};

}  // namespace lumora
