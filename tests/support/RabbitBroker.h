#pragma once

#include <sys/types.h>

#include <string>

#include "support/TempFolder.h"

namespace lumora::testing {

// A private rabbitmq-server node (Debian package) on free loopback ports, with its own node name,
// data, log and cookie folders and its own epmd, started by the constructor and stopped with the
// object. Kill() ends it as a crash would; Start() brings it back on the same port.
class RabbitBroker {
public:
    static constexpr const char* kUserName = "lumora-test";
    static constexpr const char* kPassword = "brokerpw";

    RabbitBroker();
    ~RabbitBroker();
    RabbitBroker(const RabbitBroker&) = delete;
    RabbitBroker& operator=(const RabbitBroker&) = delete;

    // Starts the node and waits until it accepts a login; false, with Problem(), when it does not.
    bool Start();
    // SIGKILL to the node's processes.
    void Kill();

    bool Running() const { return pid_ > 0; }
    const std::string& Problem() const { return problem_; }
    int Port() const { return port_; }

    // Declares the fanout exchange as the server does and publishes one message to it.
    void Publish(const std::string& exchange, const std::string& body) const;

private:
    void StopNode();

    TempFolder folder_;
    std::string nodeName_;
    int port_ = 0;
    int distributionPort_ = 0;
    int epmdPort_ = 0;
    pid_t pid_ = -1;
    pid_t epmdPid_ = -1;
    std::string problem_;
};

}  // namespace lumora::testing

// Skips the test when the broker did not start, or fails it under CI=true.
#define LUMORA_REQUIRE_BROKER(broker)                                                            \
    do {                                                                                         \
        if (!(broker).Running()) {                                                               \
            const char* ci = std::getenv("CI");                                                  \
            if (ci && std::string(ci) == "true") FAIL() << "no broker: " << (broker).Problem();   \
            GTEST_SKIP() << "no broker: " << (broker).Problem();                                 \
        }                                                                                        \
    } while (false)
