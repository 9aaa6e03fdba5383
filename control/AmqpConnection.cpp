/*
 * Wraps one blocking broker connection of the rabbitmq-c library: the constructor connects, logs
 * in and opens the main channel, after which queues are declared, bound and consumed, and
 * deliveries are waited for one at a time. Calls that fail throw, except the wait, which reports a
 * lost connection by its result and keeps the reason in lostReason_. isOpen_ records whether the
 * connection can still be spoken to, and decides whether the destructor takes leave of the broker.
 * A second channel is used for a deletion that the broker may refuse.
 */
#include "control/AmqpConnection.h"

#include <amqp_tcp_socket.h>
#include <sys/time.h>

#include <stdexcept>

namespace lumora {
namespace {

constexpr amqp_channel_t MAIN_CHANNEL = 1;
constexpr amqp_channel_t SPARE_CHANNEL = 2;
constexpr int FRAME_MAX = 131072;
constexpr std::chrono::seconds CLOSE_TIMEOUT{2};

// Splits into whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 us.
timeval ToTimeval(std::chrono::milliseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return timeval{static_cast<time_t>(seconds.count()),
                   static_cast<suseconds_t>(std::chrono::microseconds(duration - seconds).count())};
}

// The library's bytes carry a length and no terminator, and their memory belongs to the library,
// so they are copied.
std::string Text(amqp_bytes_t bytes) { return std::string(static_cast<const char*>(bytes.bytes), bytes.len); }

}  // namespace

AmqpConnection::AmqpConnection(const Parameters& parameters) {
    state_ = amqp_new_connection();
    if (!state_) throw std::runtime_error("cannot create an AMQP connection");
    try {
        amqp_socket_t* socket = amqp_tcp_socket_new(state_);
        if (!socket) throw std::runtime_error("cannot create an AMQP socket");
        timeval timeout = ToTimeval(parameters.timeout);
        const int opened = amqp_socket_open_noblock(socket, parameters.host.c_str(), parameters.port, &timeout);
        if (opened != AMQP_STATUS_OK)
            throw std::runtime_error("cannot connect to " + parameters.host + ":" + std::to_string(parameters.port) +
                                     ": " + amqp_error_string2(opened));
        // The first limit bounds the login, the second the later calls that wait for a broker's
        // answer; a silent broker would otherwise block them.
        amqp_set_handshake_timeout(state_, &timeout);
        amqp_set_rpc_timeout(state_, &timeout);
        const amqp_rpc_reply_t login =
            amqp_login(state_, "/", 0, FRAME_MAX, static_cast<int>(parameters.heartbeat.count()),
                       AMQP_SASL_METHOD_PLAIN, parameters.userName.c_str(), parameters.password.c_str());
        if (login.reply_type != AMQP_RESPONSE_NORMAL) throw std::runtime_error("the broker refused the login");
        // Set before the channel is opened, because CheckReply may have to clear it again.
        isOpen_ = true;
        OpenChannel(MAIN_CHANNEL);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the connection is released here.
        amqp_destroy_connection(state_);
        throw;
    }
}

AmqpConnection::~AmqpConnection() {
    if (isOpen_) {
        // Closing gets its own short limit in place of the configured one. It applies to the
        // channel and the connection separately, so an unresponsive broker can hold the destructor
        // for about four seconds.
        timeval timeout = ToTimeval(CLOSE_TIMEOUT);
        amqp_set_rpc_timeout(state_, &timeout);
        amqp_channel_close(state_, MAIN_CHANNEL, AMQP_REPLY_SUCCESS);
        amqp_connection_close(state_, AMQP_REPLY_SUCCESS);
    }
    // Frees the library's state and its socket, also when the connection was lost and no goodbye
    // was sent.
    amqp_destroy_connection(state_);
}

void AmqpConnection::OpenChannel(amqp_channel_t channel) {
    amqp_channel_open(state_, channel);
    CheckReply("channel.open", channel);
}

void AmqpConnection::CheckReply(const char* step) { CheckReply(step, MAIN_CHANNEL); }

void AmqpConnection::CheckReply(const char* step, amqp_channel_t channel) {
    // Reads the outcome of the latest call on the connection, so it must follow that call
    // directly, before another one overwrites it.
    const amqp_rpc_reply_t reply = amqp_get_rpc_reply(state_);
    switch (reply.reply_type) {
        case AMQP_RESPONSE_NORMAL: return;
        case AMQP_RESPONSE_NONE: throw std::runtime_error(std::string(step) + ": no reply");
        case AMQP_RESPONSE_LIBRARY_EXCEPTION:
            // An error inside the library, such as a broken socket or a time-out, counts as the
            // end of the connection.
            isOpen_ = false;
            throw std::runtime_error(std::string(step) + ": " + amqp_error_string2(reply.library_error));
        case AMQP_RESPONSE_SERVER_EXCEPTION: break;
    }
    if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
        const auto* close = static_cast<const amqp_connection_close_t*>(reply.reply.decoded);
        amqp_connection_close_ok_t ok{};
        // Messages about the connection as a whole travel on channel 0. The protocol wants the
        // close confirmed before the socket goes.
        amqp_send_method(state_, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
        isOpen_ = false;
        throw std::runtime_error(std::string(step) + ": connection closed by the broker, " +
                                 std::to_string(close->reply_code) + " " + Text(close->reply_text));
    }
    if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
        const auto* close = static_cast<const amqp_channel_close_t*>(reply.reply.decoded);
        amqp_channel_close_ok_t ok{};
        // Confirms the close, after which the channel number can be opened anew. isOpen_ stays
        // true, since the connection itself goes on.
        amqp_send_method(state_, channel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
        throw std::runtime_error(std::string(step) + ": channel closed by the broker, " +
                                 std::to_string(close->reply_code) + " " + Text(close->reply_text));
    }
    throw std::runtime_error(std::string(step) + ": unexpected broker reply");
}

void AmqpConnection::DeclareExchange(const std::string& name, const std::string& type) {
    // The four zeros: not passive, so the exchange is created when missing; not durable; not
    // auto-deleted; not internal. If it exists with other properties, the broker refuses and
    // CheckReply throws.
    amqp_exchange_declare(state_, MAIN_CHANNEL, amqp_cstring_bytes(name.c_str()), amqp_cstring_bytes(type.c_str()), 0,
                          0, 0, 0, amqp_empty_table);
    CheckReply("exchange.declare");
}

void AmqpConnection::DeleteQueueIfUnusedAndEmpty(const std::string& name) {
    OpenChannel(SPARE_CHANNEL);
    // The two ones are if-unused and if-empty: the broker refuses while the queue has a consumer
    // or holds a message. CheckReply then throws, and the main channel with its consumer is
    // unaffected.
    amqp_queue_delete(state_, SPARE_CHANNEL, amqp_cstring_bytes(name.c_str()), 1, 1);
    // A refusal closes only the spare channel.
    CheckReply("queue.delete", SPARE_CHANNEL);
    amqp_channel_close(state_, SPARE_CHANNEL, AMQP_REPLY_SUCCESS);
    CheckReply("channel.close", SPARE_CHANNEL);
}

std::string AmqpConnection::DeclareServerNamedQueue() {
    // An empty name lets the broker choose one. The queue is exclusive and auto-deleted, so it
    // ends with this connection or its last consumer, and a new connection has to declare and bind
    // again.
    const amqp_queue_declare_ok_t* declared =
        amqp_queue_declare(state_, MAIN_CHANNEL, amqp_empty_bytes, 0, 0, 1, 1, amqp_empty_table);
    // Must come before the result is used: the pointer is null when the declaration failed, and
    // this throws in that case.
    CheckReply("queue.declare");
    return Text(declared->queue);
}

void AmqpConnection::BindQueue(const std::string& queue, const std::string& exchange, const std::string& routingKey) {
    amqp_queue_bind(state_, MAIN_CHANNEL, amqp_cstring_bytes(queue.c_str()), amqp_cstring_bytes(exchange.c_str()),
                    amqp_cstring_bytes(routingKey.c_str()), amqp_empty_table);
    CheckReply("queue.bind");
}

void AmqpConnection::Consume(const std::string& queue) {
    // The one is no-ack: the broker counts a message as done once it is sent, so a message lost
    // after that is not delivered again. The empty tag lets the broker name the consumer.
    amqp_basic_consume(state_, MAIN_CHANNEL, amqp_cstring_bytes(queue.c_str()), amqp_empty_bytes, 0, 1, 0,
                       amqp_empty_table);
    CheckReply("basic.consume");
}

AmqpConnection::WaitResult AmqpConnection::WaitForDelivery(std::chrono::milliseconds timeout, std::string& body) {
    if (!isOpen_) return WaitResult::Lost;
    // Gives back memory of earlier frames where the library can. Without it a connection that
    // waits for a long time would keep growing.
    amqp_maybe_release_buffers(state_);
    amqp_envelope_t envelope{};
    timeval wait = ToTimeval(timeout);
    const amqp_rpc_reply_t reply = amqp_consume_message(state_, &envelope, &wait, 0);
    if (reply.reply_type == AMQP_RESPONSE_NORMAL) {
        // The body is copied out first, because destroying the envelope frees it.
        body = Text(envelope.message.body);
        amqp_destroy_envelope(&envelope);
        return WaitResult::Delivery;
    }
    if (reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION && reply.library_error == AMQP_STATUS_TIMEOUT)
        return WaitResult::TimedOut;
    if (reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION && reply.library_error == AMQP_STATUS_UNEXPECTED_STATE) {
        // A frame other than a delivery: the end of the channel, the connection or the consumer.
        amqp_frame_t frame{};
        timeval none = ToTimeval(timeout);
        // The library has put the unexpected frame back in its queue, so this reads that frame.
        const int status = amqp_simple_wait_frame_noblock(state_, &frame, &none);
        if (status == AMQP_STATUS_TIMEOUT) return WaitResult::TimedOut;
        if (status != AMQP_STATUS_OK) {
            lostReason_ = amqp_error_string2(status);
            isOpen_ = false;
            return WaitResult::Lost;
        }
        // Reported as a time-out, which tells the caller that there is no delivery yet and that it
        // may wait again.
        if (frame.frame_type != AMQP_FRAME_METHOD) return WaitResult::TimedOut;
        switch (frame.payload.method.id) {
            case AMQP_CONNECTION_CLOSE_METHOD: {
                amqp_connection_close_ok_t ok{};
                amqp_send_method(state_, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
                isOpen_ = false;
                lostReason_ = "the broker closed the connection";
                return WaitResult::Lost;
            }
            case AMQP_CHANNEL_CLOSE_METHOD:
                // isOpen_ is left true here and for a cancelled consumer: deliveries have ended
                // but the connection still stands, so the destructor closes it in order.
                lostReason_ = "the broker closed the channel";
                return WaitResult::Lost;
            case AMQP_BASIC_CANCEL_METHOD:
                lostReason_ = "the broker cancelled the consumer";
                return WaitResult::Lost;
            default: return WaitResult::TimedOut;
        }
    }
    // What is left are errors of the library and replies of an unexpected kind; the connection is
    // given up, and later waits return Lost at once.
    isOpen_ = false;
    lostReason_ = reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION ? amqp_error_string2(reply.library_error)
                                                                       : "unexpected broker reply";
    return WaitResult::Lost;
}

}  // namespace lumora
