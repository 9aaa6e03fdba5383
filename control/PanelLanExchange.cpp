#include <asio.hpp>
#include <stdexcept>

#include "control/PanelHelper.h"
#include "control/TimedIo.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"

namespace lumora {

namespace {

using C = LumConstants;
using asio::ip::tcp;

constexpr const char* kLanDetail = "PanelHelper.SendCommandToRJPort";
constexpr std::size_t kMaxReadBytes = 128;

// A greeting that names no protocol of ours, or lacks a field the command needs.
class PanelGreetingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer did not come in time (or the connection ended before it came).
class PanelAnswerMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string ReadSome(asio::io_context& io, tcp::socket& socket, std::chrono::milliseconds timeout,
                     const std::string& what) {
    std::array<char, kMaxReadBytes> buffer{};
    const std::size_t read = RunWithTimeout(
        io, timeout, what, [&] { socket.close(); },
        [&](auto handler) { socket.async_read_some(asio::buffer(buffer), handler); });
    return std::string(buffer.data(), read);
}

}  // namespace

std::string PanelHelper::SendCommandToRJPort(const std::string& panelIp, PanelCommandActionType commandAction,
                                             const std::string& panelControl, int panelID) {
    const bool zd = AsciiUpperCase(panelControl) == C::PANEL_CONTROL_RJ45_ZD;
    try {
        return LanExchange(panelIp, GetPanelCommand(commandAction), zd ? settings_.lanPortZd : settings_.lanPort);
    } catch (const PanelAnswerMissing& ex) {
        return LogHelper::ExceptionText(ex, kLanDetail);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, kLanDetail, C::ERROR_PANEL_CONNECTIVITY, {}, 0, panelID);
        return LogHelper::ExceptionText(ex, kLanDetail);
    }
}

std::string PanelHelper::LanExchange(const std::string& panelIp, const std::string& command, std::uint16_t port) {
    const PanelTimings& timings = settings_.timings;
    asio::io_context io;
    tcp::resolver resolver(io);
    tcp::resolver::results_type endpoints;
    RunWithTimeout(
        io, timings.connect, "Resolving panel " + panelIp, [&] { resolver.cancel(); },
        [&](auto handler) {
            resolver.async_resolve(
                panelIp, std::to_string(port),
                [&endpoints, handler](const std::error_code& error, tcp::resolver::results_type results) {
                    endpoints = std::move(results);
                    handler(error, 0);
                });
        });
    tcp::socket socket(io);
    RunWithTimeout(
        io, timings.connect, "Connecting to panel " + panelIp, [&] { socket.close(); },
        [&](auto handler) {
            asio::async_connect(socket, endpoints,
                                [handler](const std::error_code& error, const tcp::endpoint&) { handler(error, 0); });
        });

    const std::string greeting = ReadSome(io, socket, timings.greeting, "Reading the greeting of panel " + panelIp);
    const auto message = LanMessage(greeting, command, settings_.userName, settings_.password);
    if (!message) throw PanelGreetingError("Panel " + panelIp + " greeted with an unusable text: " + greeting);

    RunWithTimeout(
        io, timings.connect, "Writing to panel " + panelIp, [&] { socket.close(); },
        [&](auto handler) { asio::async_write(socket, asio::buffer(*message), handler); });
    std::string answer;
    try {
        answer = ReadSome(io, socket, timings.answer, "Reading the answer of panel " + panelIp);
    } catch (const std::exception& ex) {
        throw PanelAnswerMissing(ex.what());
    }
    std::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    return TrimWhiteSpace(WithoutFraming(std::move(answer)));
}

}  // namespace lumora
