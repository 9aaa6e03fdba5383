#pragma once

#include <string>

#include "foundation/EventHandlerList.h"

namespace lumora {

// The AMQP command channel: one connection to the broker, the customer's fanout exchange
// "push_{customer id}", a server-named exclusive queue bound to it and one consumer on its own
// thread. A new connect first closes the previous connection, so one consumer at most delivers;
// connects never overlap. Any thread.
class RabbitMQHelper {
public:
    // Raised on the consumer's thread with the body of each delivery.
    static EventHandlerList<const std::string&>& ConsumerReceived();

    // Blocking (call it from the pool). True when a new connection with its consumer is up; false
    // when the consumer runs and the local server answered, when a connect is already under way, or
    // on a failure (logged).
    static bool ConnectToRabbitMQ();
    // The parameters of the next connection, from the broker address, the port and the credentials
    // of the configuration.
    static void InitializeRabbitMQServer();
    // "amqp://" + the local server's host when it answers its probe, else + "rabbitMqHost".
    static std::string GetRabbitUri();

    // A local server is configured but did not answer when the broker address was last chosen.
    static bool IsLocalServerDisconnected();
    static bool IsConsumerRunning();
    // Ends the consumer and closes its connection; returns once its thread has ended (within its read
    // time-out and a short close).
    static void Stop();
    // Stops the consumer for good: no connect starts one after it, so nothing is delivered any more
    // once it has returned (the process's stop). Reopen lifts it (tests).
    static void Close();
    static void Reopen();
};

}  // namespace lumora
