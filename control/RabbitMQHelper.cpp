/*
 * Keeps one consumer connected to the Rabbit MQ broker and passes the message bodies it receives
 * to the ConsumerReceived handlers. ConnectToRabbitMQ works out the host, ends the previous
 * consumer, declares the exchange, binds a new queue and then starts a Consumer, whose thread
 * waits for deliveries until it is stopped or the connection is lost. A lost connection is not
 * restored here; a later ConnectToRabbitMQ call has to do it. Close ends the consumer and blocks
 * further connects until Reopen.
 */
#include "control/RabbitMQHelper.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "control/AmqpConnection.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextFormat.h"
#include "server/HttpHelper.h"

namespace lumora {
namespace {

using C = LumConstants;

// How long the consumer waits for a delivery before it looks at its stop flag.
constexpr std::chrono::milliseconds CONSUMER_READ_TIMEOUT{500};
constexpr std::chrono::seconds HEARTBEAT{10};

// The consumer of one connection, on its own thread; the connection closes when it ends.
class Consumer {
public:
    // The thread starts in the initialiser list, so thread_ has to stay the last member: Run uses
    // the connection and both flags at once.
    explicit Consumer(std::unique_ptr<AmqpConnection> connection)
        : connection_(std::move(connection)), thread_([this] { Run(); }) {}
    // Waits for the thread, which sees the flag after at most one read time-out plus the handler
    // in progress. It must not run on the consumer's own thread, as a thread cannot join itself; a
    // ConsumerReceived handler therefore must not call Stop, Close or ConnectToRabbitMQ.
    ~Consumer() {
        stopRequested_ = true;
        thread_.join();
    }
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;

    bool IsRunning() const { return running_; }

private:
    void Run() {
        std::string body;
        while (!stopRequested_) {
            const AmqpConnection::WaitResult result = connection_->WaitForDelivery(CONSUMER_READ_TIMEOUT, body);
            if (result == AmqpConnection::WaitResult::Lost) {
                LogHelper::LogMessage("Rabbit MQ connection lost: " + connection_->LostReason());
                break;
            }
            if (result != AmqpConnection::WaitResult::Delivery) continue;
            // An exception from a handler is logged and the loop goes on, so one bad message does
            // not end the consumer.
            try {
                RabbitMQHelper::ConsumerReceived().Invoke(body);
            } catch (const std::exception& ex) {
                LogHelper::ExceptionLogging(ex, "RabbitMQHelper.Consumer");
            }
        }
        // The flag falls before the connection is closed, so IsConsumerRunning already answers
        // false while closing takes its time.
        running_ = false;
        connection_.reset();
    }

    std::unique_ptr<AmqpConnection> connection_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// Held for a whole connect, whereas stateMutex guards only short looks at the three variables
// below it. ConnectToRabbitMQ takes stateMutex while holding this one, so the order must not be
// reversed.
std::mutex connectMutex;
std::mutex stateMutex;
std::optional<AmqpConnection::Parameters> ConsumerConnectionFactory;
std::unique_ptr<Consumer> consumer;
bool closed = false;
std::atomic<bool> isLocalServerDisconnected{false};

// The host of "http://host[:port][/...]".
std::string HostOf(const std::string& url) {
    std::string rest = url;
    const std::size_t scheme = rest.find("://");
    if (scheme != std::string::npos) rest.erase(0, scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    return rest.substr(0, rest.find(':'));
}

// Returns a copy, so the caller can connect with it without holding the lock.
AmqpConnection::Parameters Factory() {
    const std::lock_guard lock(stateMutex);
    if (!ConsumerConnectionFactory) throw std::logic_error("the Rabbit MQ helper is not initialised");
    return *ConsumerConnectionFactory;
}

bool IsClosed() {
    const std::lock_guard lock(stateMutex);
    return closed;
}

}  // namespace

EventHandlerList<const std::string&>& RabbitMQHelper::ConsumerReceived() {
    static EventHandlerList<const std::string&> event;
    return event;
}

bool RabbitMQHelper::IsLocalServerDisconnected() { return isLocalServerDisconnected; }

bool RabbitMQHelper::IsConsumerRunning() {
    const std::lock_guard lock(stateMutex);
    return consumer && consumer->IsRunning();
}

void RabbitMQHelper::Stop() {
    std::unique_ptr<Consumer> ending;
    {
        const std::lock_guard lock(stateMutex);
        // The consumer is only moved out under the lock and is destroyed after the lock is
        // released. Joining its thread with the lock held would deadlock with a handler that calls
        // IsConsumerRunning.
        ending = std::move(consumer);
    }
}

void RabbitMQHelper::Close() {
    {
        const std::lock_guard lock(stateMutex);
        // Set before Stop, so a connect in progress either finds the flag when it is about to
        // store its consumer, or has stored it already and Stop ends it.
        closed = true;
    }
    Stop();
}

// Only permits connecting again; the connect itself is a separate call.
void RabbitMQHelper::Reopen() {
    const std::lock_guard lock(stateMutex);
    closed = false;
}

std::string RabbitMQHelper::GetRabbitUri() {
    const std::optional<std::string> url = HttpHelper::GetLocalServerUrl();
    const bool connected = url && HttpHelper::IsLocalServerConnected();
    // True only when a local server address is known but the server is not connected.
    // ConnectToRabbitMQ reads this flag on its next call, so asking for the address also affects
    // whether a running consumer is replaced.
    isLocalServerDisconnected = !connected && url.has_value();
    const std::string host =
        connected ? HostOf(*url) : platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_RABBIT_MQ_HOST_KEY));
    return C::RABBIT_PROTOCOL + host;
}

void RabbitMQHelper::InitializeRabbitMQServer() {
    const std::string uri = GetRabbitUri();
    AmqpConnection::Parameters parameters;
    // Cuts off the prefix that GetRabbitUri has just put in front, leaving the bare host, which
    // may be blank.
    parameters.host = uri.substr(std::char_traits<char>::length(C::RABBIT_PROTOCOL));
    parameters.port = C::RABBIT_BROKER_PORT();
    parameters.userName = C::RABBIT_SERVER_USER_NAME();
    parameters.password = C::RABBIT_SERVER_PASSWORD();
    parameters.heartbeat = HEARTBEAT;
    {
        const std::lock_guard lock(stateMutex);
        ConsumerConnectionFactory = parameters;
    }
    LogHelper::LogLines(
        {"Initializing Rabbit MQ helper with URL: " + parameters.host, " Port: " + std::to_string(parameters.port)});
}

// True means that this call started a new consumer. False covers failures as well as the cases
// where nothing was done, such as a consumer already running.
bool RabbitMQHelper::ConnectToRabbitMQ() {
    // A second caller does not wait for the connect in progress but gives up at once.
    const std::unique_lock connecting(connectMutex, std::try_to_lock);
    if (!connecting.owns_lock()) {
        LogHelper::LogMessage("Rabbit MQ connect already under way; this one is skipped");
        return false;
    }
    // A running consumer is kept only while the local server is not marked as disconnected.
    // Otherwise the connect goes on, and the host is chosen anew.
    if (!IsLocalServerDisconnected() && IsConsumerRunning()) return false;
    if (IsClosed()) return false;
    try {
        InitializeRabbitMQServer();
        const AmqpConnection::Parameters parameters = Factory();
        // Host and credentials are checked before Stop, so unusable settings leave the previous
        // consumer running.
        if (LumUtility::IsBlankText(parameters.host))
            throw std::invalid_argument("the broker address " + std::string(C::RABBIT_PROTOCOL) + " names no host");
        if (parameters.userName.empty() || parameters.password.empty())
            throw std::invalid_argument("no broker user name or password is configured");
        const std::string exchange = FormatText(C::RABBIT_EXCHANGE_NAME, {std::to_string(LumUtility::GetCustomerID())});
        // The previous connection ends first, so that its consumer cannot deliver beside the new one.
        Stop();
        auto connection = std::make_unique<AmqpConnection>(parameters);
        connection->DeclareExchange(exchange, C::RABBIT_EXCHANGE_TYPE);
        LogHelper::LogMessage("Declared exchange : " + exchange);
        const std::string previousQueue = C::RABBIT_QUEUE_NAME();
        if (!LumUtility::IsBlankText(previousQueue)) {
            // Removing the queue of the previous connection is only tidying up; a failure is
            // logged and the connect continues.
            try {
                connection->DeleteQueueIfUnusedAndEmpty(previousQueue);
            } catch (const std::exception& ex) {
                LogHelper::ExceptionLogging(ex, "Error on Queue Delete => RabbitMQHelper.ConnectToRabbitMQ");
            }
        }
        const std::string queue = connection->DeclareServerNamedQueue();
        // Remembered so that the next connect can remove this queue.
        C::SetRABBIT_QUEUE_NAME(queue);
        connection->BindQueue(queue, exchange, C::RABBIT_ROUTE_KEY);
        LogHelper::LogMessage("Get & Bind Queue with Exchange: Queue Name: " + queue);
        connection->Consume(queue);
        {
            const std::lock_guard lock(stateMutex);
            // Checked again under the lock that also stores the consumer, because Close may have
            // run since the first check. On this return the new connection is destroyed with its
            // local pointer.
            if (closed) {
                LogHelper::LogMessage("Rabbit MQ connected while the player stops; the connection is closed");
                return false;
            }
            consumer = std::make_unique<Consumer>(std::move(connection));
        }
        LogHelper::LogMessage("Rabbit MQ Connected Successfully.");
        return true;
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "Error on Join Queue => RabbitMQHelper.ConnectToRabbitMQ");
        return false;
    }
}

}  // namespace lumora
