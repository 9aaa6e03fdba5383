/*
 * Opens a serial port for one exchange and moves bytes through it with time limits. Open repeats
 * TryOpen on the pool until a link comes back, and the caller then uses Write and ReadReply on
 * that link. The gate's hold on the port lasts as long as the link object, so destroying the link
 * is what lets the next exchange in.
 */
#include "control/SerialLink.h"

#include <termios.h>

#include <array>

#include "control/TimedIo.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "platform/StopRequest.h"

namespace lumora {

namespace {

using C = LumConstants;
constexpr std::size_t kMaxReadBytes = 128;

}  // namespace

SerialLink::SerialLink(SerialPortGate& gate, std::string port) : gate_(gate), port_(std::move(port)) {}

SerialLink::~SerialLink() {
    // The device is closed before the hold is released; the other way round, a second exchange
    // could get the hold while the port is still open here.
    std::error_code ignored;
    serial_.close(ignored);
    gate_.Release(port_);
}

SerialLink::OpenTry SerialLink::TryOpen(SerialPortGate& gate, const std::string& port, std::uint32_t baudRate) {
    // An empty refusal tells Open that the port is merely busy in this process, which must not
    // mark it as unopenable.
    if (!gate.TryHold(port)) return {nullptr, std::nullopt};
    // From here the link owns the hold, so a failure in any step below closes the port and
    // releases it by destroying the link, ready for the next try.
    std::unique_ptr<SerialLink> link(new SerialLink(gate, port));
    try {
        link->serial_.open(port);
        link->serial_.set_option(asio::serial_port_base::baud_rate(baudRate));
        link->serial_.set_option(asio::serial_port_base::character_size(C::SERIAL_DEVICE_DATA_BITS));
        link->serial_.set_option(asio::serial_port_base::parity(asio::serial_port_base::parity::none));
        link->serial_.set_option(asio::serial_port_base::stop_bits(asio::serial_port_base::stop_bits::one));
        link->serial_.set_option(asio::serial_port_base::flow_control(asio::serial_port_base::flow_control::none));
        // Bytes left from an earlier exchange are not this exchange's answer.
        ::tcflush(link->serial_.native_handle(), TCIOFLUSH);
        gate.MarkOpened(port);
        return {std::move(link), std::nullopt};
    } catch (const std::exception& ex) {
        return {nullptr, ex.what()};
    }
}

platform::Task<std::unique_ptr<SerialLink>> SerialLink::Open(SerialPortGate& gate, const std::string& portName,
                                                             std::uint32_t baudRate, int attempts,
                                                             std::chrono::milliseconds retryDelay) {
    const std::string port = portName;
    if (gate.IsUnopenable(port)) attempts = 1;
    bool systemRefused = false;
    std::string lastFailure = "held by another exchange";
    auto tryOpen = [&gate, &port, baudRate] { return TryOpen(gate, port, baudRate); };
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        OpenTry opened = co_await platform::RunOnPool(tryOpen);
        if (opened.link) co_return std::move(opened.link);
        if (opened.refusal) {
            systemRefused = true;
            lastFailure = std::move(*opened.refusal);
        }
        // A stop of the player ends the retries.
        if (attempt == attempts || platform::IsStopRequested()) break;
        co_await platform::Delay(retryDelay);
    }
    // One refusal by the system among the tries is enough; the next Open then makes a single try
    // until TryOpen succeeds and clears the mark.
    if (systemRefused) gate.MarkUnopenable(port);
    LogHelper::LogMessage("PanelHelper: serial port " + port + " could not be opened: " + lastFailure);
    co_return nullptr;
}

// A time-out is not caught here and reaches the caller, unlike in ReadReply, where it just ends
// the reply.
void SerialLink::Write(std::string_view bytes, std::chrono::milliseconds timeout) {
    RunWithTimeout(
        io_, timeout, "Writing to serial port " + port_, [&] { serial_.cancel(); },
        [&](auto handler) { asio::async_write(serial_, asio::buffer(bytes.data(), bytes.size()), handler); });
}

std::string SerialLink::ReadReply(std::chrono::milliseconds timeout, std::chrono::milliseconds gap) {
    std::string reply;
    std::array<char, kMaxReadBytes> buffer{};
    while (reply.size() < kMaxReadBytes && reply.find(C::PANEL_COMMAND_END_ETX) == std::string::npos) {
        // The long limit covers the panel's time to start answering; once bytes are there, each
        // further read waits no longer than the gap.
        const auto wait = reply.empty() ? timeout : gap;
        try {
            const std::size_t read = RunWithTimeout(
                io_, wait, "Reading from serial port " + port_, [&] { serial_.cancel(); },
                [&](auto handler) {
                    // The room left is never zero inside the loop: with 100 bytes collected, at
                    // most 28 more are read. Bytes that arrive behind ETX in the same read stay in
                    // the reply.
                    serial_.async_read_some(asio::buffer(buffer.data(), kMaxReadBytes - reply.size()), handler);
                });
            reply.append(buffer.data(), read);
        } catch (const PanelTimeout&) {
            break;
        }
    }
    return reply;
}

}  // namespace lumora
