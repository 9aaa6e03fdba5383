/*
 * Carries one command to one panel over TCP: resolve, connect, read the greeting, write the
 * message built from it, read the answer. Exchange throws when a step fails, Reply turns the throw
 * into a failure text, and Attempts repeats Reply while its text counts as failed. Arm and Disarm
 * enclose each network step up to the answer with a deadline. These coroutines run on the one
 * thread of the PanelLanLink, so the connection's state needs no lock.
 */
#include <asio.hpp>
#include <stdexcept>

#include "control/PanelHelper.h"
#include "control/PanelLanLink.h"
#include "control/TimedIo.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"
#include "platform/StopRequest.h"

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

// Holds copies of everything an exchange needs, because the coroutine runs on after
// StartCommandToRJPort has returned and the caller's strings may be gone.
struct LanRequest {
    std::string panelIp;
    std::string command;
    std::uint16_t port = 0;
    int panelID = 0;
    std::string userName;
    std::string password;
    PanelTimings timings;
};

// One connection to a panel and the deadline of its current step: when the deadline passes first,
// the step's operation is cancelled.
struct LanConnection {
    explicit LanConnection(const asio::any_io_executor& executor)
        : resolver(executor), socket(executor), deadline(executor) {}

    tcp::resolver resolver;
    tcp::socket socket;
    asio::steady_timer deadline;
    // Raised by both Arm and Disarm, so a deadline handler can tell whether the step it was armed
    // for is still the current one.
    std::uint64_t step = 0;
    bool timedOut = false;
};

// Starts the deadline of one step. Disarm has to follow as soon as the step's operation has ended,
// before the next Arm.
void Arm(const std::shared_ptr<LanConnection>& link, std::chrono::milliseconds timeout) {
    const std::uint64_t step = ++link->step;
    link->timedOut = false;
    link->deadline.expires_after(timeout);
    // The handler holds only a weak pointer, so a waiting deadline does not keep a finished
    // connection alive.
    link->deadline.async_wait([weak = std::weak_ptr(link), step](const std::error_code& error) {
        const auto link = weak.lock();
        // Cancelling the timer cannot recall a handler that is already queued; it then runs
        // without an error and only the number gives it away. Armed as step 3, it finds 4 after
        // Disarm and leaves the connection alone.
        if (error || !link || link->step != step) return;
        link->timedOut = true;
        // The handler does not know which operation is pending, so it ends both kinds: cancel
        // stops a resolve, and closing the socket stops a connect, read or write. The waiting
        // coroutine then resumes with an error.
        link->resolver.cancel();
        std::error_code ignored;
        link->socket.close(ignored);
    });
}

void Disarm(const std::shared_ptr<LanConnection>& link, const std::error_code& error, std::chrono::milliseconds timeout,
            const std::string& what) {
    ++link->step;
    link->deadline.cancel();
    // The time-out is tested first, because an operation stopped by the deadline also reports an
    // error, which would hide the real cause.
    if (link->timedOut) throw PanelTimeout(what + " did not end within " + std::to_string(timeout.count()) + " ms");
    if (error) throw std::system_error(error, what);
}

// Link and text are taken by value so that they live in the coroutine while it waits. The result
// is what a single read delivers, at most kMaxReadBytes bytes; it does not wait for more.
asio::awaitable<std::string> ReadSome(std::shared_ptr<LanConnection> link, std::chrono::milliseconds timeout,
                                      std::string what) {
    std::array<char, kMaxReadBytes> buffer{};
    std::error_code error;
    Arm(link, timeout);
    const std::size_t read =
        co_await link->socket.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
    Disarm(link, error, timeout, what);
    co_return std::string(buffer.data(), read);
}

// The exchange itself; its failures are thrown.
asio::awaitable<std::string> Exchange(LanRequest request) {
    const PanelTimings& timings = request.timings;
    const std::string& panelIp = request.panelIp;
    const auto link = std::make_shared<LanConnection>(co_await asio::this_coro::executor);
    std::error_code error;
    // Resolving, connecting and writing each get the full connect limit. With the default timings
    // an exchange can thus last 10 + 10 s to connect, 10 s for the greeting, 10 s to write and 2 s
    // for the answer, 42 s in all.
    Arm(link, timings.connect);
    const tcp::resolver::results_type endpoints = co_await link->resolver.async_resolve(
        panelIp, std::to_string(request.port), asio::redirect_error(asio::use_awaitable, error));
    Disarm(link, error, timings.connect, "Resolving panel " + panelIp);
    Arm(link, timings.connect);
    co_await asio::async_connect(link->socket, endpoints, asio::redirect_error(asio::use_awaitable, error));
    Disarm(link, error, timings.connect, "Connecting to panel " + panelIp);

    const std::string greeting =
        co_await ReadSome(link, timings.greeting, "Reading the greeting of panel " + panelIp);
    const auto message = PanelHelper::LanMessage(greeting, request.command, request.userName, request.password);
    if (!message) throw PanelGreetingError("Panel " + panelIp + " greeted with an unusable text: " + greeting);

    Arm(link, timings.connect);
    co_await asio::async_write(link->socket, asio::buffer(*message), asio::redirect_error(asio::use_awaitable, error));
    Disarm(link, error, timings.connect, "Writing to panel " + panelIp);
    std::string answer;
    try {
        answer = co_await ReadSome(link, timings.answer, "Reading the answer of panel " + panelIp);
    } catch (const std::exception& ex) {
        // The command has been written by now, so a failed read gets its own type, by which Reply
        // leaves it out of the error log.
        throw PanelAnswerMissing(ex.what());
    }
    std::error_code ignored;
    // The answer is already in hand, so an error while shutting down does not matter.
    link->socket.shutdown(tcp::socket::shutdown_both, ignored);
    co_return TrimWhiteSpace(PanelHelper::WithoutFraming(std::move(answer)));
}

// The exchange's reply, or its failure reply (logged unless the answer was missing).
asio::awaitable<std::string> Reply(LanRequest request) {
    // Kept aside because the request is moved into Exchange before a handler below may need the
    // id.
    const int panelID = request.panelID;
    try {
        // The co_await has to stand inside the try block; handing the awaitable on unawaited would
        // let its exceptions pass the handlers.
        co_return co_await Exchange(std::move(request));
    } catch (const PanelAnswerMissing& ex) {
        co_return LogHelper::ExceptionText(ex, kLanDetail);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, kLanDetail, C::ERROR_PANEL_CONNECTIVITY, {}, 0, panelID);
        co_return LogHelper::ExceptionText(ex, kLanDetail);
    }
}

// Up to attempts exchanges, the retry delay apart, while the reply fails; a stop of the player or of
// the link ends them.
asio::awaitable<std::string> Attempts(LanRequest request, int attempts) {
    asio::steady_timer gap(co_await asio::this_coro::executor);
    std::string reply;
    // With attempts of zero or less no exchange takes place and the reply stays empty.
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        reply = co_await Reply(request);
        // A cancelled step comes back as an ordinary failure reply, so the cancellation state has
        // to be asked for separately to end the loop.
        const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
        const bool cancelled = state.cancelled() != asio::cancellation_type::none;
        // The last attempt leaves before the delay: three failing attempts wait twice, 4 s at the
        // default delay.
        if (!PanelHelper::IsFailedResponse(reply) || attempt == attempts || platform::IsStopRequested() || cancelled)
            break;
        gap.expires_after(request.timings.lanRetryDelay);
        std::error_code ignored;
        co_await gap.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    co_return reply;
}

}  // namespace

void PanelHelper::StartCommandToRJPort(const std::string& panelIp, PanelCommandActionType commandAction,
                                       const std::string& panelControl, int panelID, int attempts,
                                       std::function<void(std::string)> done) {
    const bool zd = AsciiUpperCase(panelControl) == C::PANEL_CONTROL_RJ45_ZD;
    LanRequest request{.panelIp = panelIp,
                       .command = GetPanelCommand(commandAction),
                       .port = zd ? settings_.lanPortZd : settings_.lanPort,
                       .panelID = panelID,
                       .userName = settings_.userName,
                       .password = settings_.password,
                       .timings = settings_.timings};
    // Attempts only creates a suspended coroutine, which starts on the link thread once accepted.
    // If the link refuses it, done runs here on the calling thread, before this method returns;
    // that is why Start gets a copy of done.
    if (!lan_->Start(Attempts(std::move(request), attempts), done))
        done(LogHelper::ExceptionText(std::runtime_error("The panel link has stopped"), kLanDetail));
}

}  // namespace lumora
