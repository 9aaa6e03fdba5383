#pragma once

#include <chrono>
#include <string>

#include <amqp.h>

namespace lumora {

// One AMQP 0-9-1 connection with one channel, over rabbitmq-c. Every call blocks at most for the
// given time-outs and throws std::runtime_error with the broker's or library's reason. Used by one
// thread at a time.
class AmqpConnection {
public:
    struct Parameters {
        std::string host;
        int port = 0;
        std::string userName;
        std::string password;
        std::chrono::seconds heartbeat{10};
        std::chrono::seconds timeout{10};
    };

    // Connects, logs in on the virtual host "/" and opens channel 1.
    explicit AmqpConnection(const Parameters& parameters);
    // Closes the channel and the connection, briefly, when they are still open.
    ~AmqpConnection();
    AmqpConnection(const AmqpConnection&) = delete;
    AmqpConnection& operator=(const AmqpConnection&) = delete;

    void DeclareExchange(const std::string& name, const std::string& type);
    // On a channel of its own, so that a refusal does not close the main channel.
    void DeleteQueueIfUnusedAndEmpty(const std::string& name);
    // A server-named, exclusive, auto-deleted queue; its name.
    std::string DeclareServerNamedQueue();
    void BindQueue(const std::string& queue, const std::string& exchange, const std::string& routingKey);
    // Consumption with automatic acknowledgement.
    void Consume(const std::string& queue);

    enum class WaitResult { Delivery, TimedOut, Lost };
    // Waits up to timeout for the next delivery; body holds it after Delivery. Lost: the connection
    // or the channel ended (the reason is in LostReason()).
    WaitResult WaitForDelivery(std::chrono::milliseconds timeout, std::string& body);
    const std::string& LostReason() const { return lostReason_; }

private:
    void CheckReply(const char* step);
    void CheckReply(const char* step, amqp_channel_t channel);
    void OpenChannel(amqp_channel_t channel);

    amqp_connection_state_t state_ = nullptr;
    bool isOpen_ = false;
    std::string lostReason_;
};

}  // namespace lumora
