/*
 * Stops the real player with SIGTERM again and again while commands reach it through a message
 * broker, and expects a clean exit each time. One rig holds the broker, the data folder and the
 * fake server for all rounds, while each round starts a player of its own. A round first proves
 * that commands are carried out, by the acknowledgements the server receives, then floods the
 * player from a second thread during the stop, and returns a text that is empty on success.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "PlayerProcess.h"
#include "ServedDevice.h"
#include "fakecms/SampleCustomer.h"
#include "foundation/Config.h"
#include "platform/Clock.h"
#include "support/RabbitBroker.h"
#include "support/TestAppContext.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kStops = 3;

// The condition is tested before the time, so it runs at least once even with a timeout of zero.
// The time it takes itself counts too, and a slow condition can overrun the limit.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// An onboarded device of the sample customer whose commands come over a real broker; the real player
// runs on its data folder and is stopped with SIGTERM while commands keep arriving.
class CommandStopRig {
public:
    // The initializer uses the server, the context and the broker, so deviceEndpoints has to stay
    // declared after all three: members are built in the order of their declaration.
    CommandStopRig()
        : deviceEndpoints(
              ServeDeviceCommandedOverBroker(server, context.Context().Paths().configurationFile, broker.Port())) {}

    // Starts the player, waits until it carries out commands, stops it while commands arrive; what
    // went wrong, empty when nothing.
    std::string StopWhileCommandsArrive() {
        PlayerProcess player(context.Root(), Output());
        // The server keeps the requests of earlier rounds, so only acknowledgements beyond this
        // count show that the new player is working.
        const std::size_t before = Acknowledged();
        const bool consuming = WaitUntil(
            [&] {
                // Sent anew at every poll, because a single command may be refused by the broker
                // and lost.
                Send(3);
                return Acknowledged() > before;
            },
            90s);
        if (!consuming) return "no command was carried out\n" + OutputTail();
        std::atomic<bool> sending{true};
        std::thread sender([&] {
            // Alternates between push ids 8 and 11 until the flag falls.
            for (int pushId = 8; sending; pushId = pushId == 8 ? 11 : 8) {
                Send(pushId);
                std::this_thread::sleep_for(20ms);
            }
        });
        std::this_thread::sleep_for(200ms);
        const std::optional<int> status = player.Terminate(30s);
        sending = false;
        // Joined before any of the returns below: destroying a std::thread that is still joinable
        // ends the whole test program.
        sender.join();
        if (!status) return "the player did not end\n" + OutputTail();
        // Has to come before the exit status is read, which has a meaning only for a process that
        // exited by itself.
        if (!WIFEXITED(*status)) return "ended by signal " + std::to_string(WTERMSIG(*status)) + "\n" + OutputTail();
        if (WEXITSTATUS(*status) != 0) return "exit status " + std::to_string(WEXITSTATUS(*status)) + "\n" + OutputTail();
        // An exit status of 0 is not enough: either phrase in the last 3000 bytes of the output
        // fails the round too.
        for (const char* fault : {"stop step", "still running at the stop"})
            if (OutputTail().find(fault) != std::string::npos) return std::string("the stop said \"") + fault + "\"\n" + OutputTail();
        return {};
    }

    RabbitBroker broker;

private:
    fs::path Output() const { return context.Root() / "player-output.log"; }

    std::string OutputTail() const {
        std::ifstream input(Output(), std::ios::binary);
        const std::string output{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
        return output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
    }

    void Send(std::int32_t pushId) {
        try {
            broker.Publish("push_7", R"({"messageId":)" + std::to_string(++messageId) + R"(,"pushId":)" +
                                         std::to_string(pushId) + R"(,"deviceId":101})");
        } catch (const std::exception&) {
            // A command the busy broker refused is lost, as one lost on the way would be.
        }
    }

    // The final acknowledgements the server received.
    std::size_t Acknowledged() const {
        std::size_t done = 0;
        for (const auto& request : server.RequestsTo("/push/acknowledge"))
            if (request.body.find("\"DONE\"") != std::string::npos) ++done;
        return done;
    }

    TestAppContext context{{{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}}};
    fakecms::FakeCmsServer server;
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
    // Runs on across the rounds, so no two commands of a rig share an id; the first one sent
    // carries 1.
    std::atomic<std::int32_t> messageId{0};
};

TEST(PlayerCommandStopTest, AStopWhileCommandsArriveOverAmqpEndsWithExitZero) {
    ASSERT_TRUE(fs::exists(PlayerProcess::Executable())) << PlayerProcess::Executable();
    CommandStopRig rig;
    LUMORA_REQUIRE_BROKER(rig.broker);
    for (int stop = 0; stop < kStops; ++stop) {
        SCOPED_TRACE(stop);
        const std::string failure = rig.StopWhileCommandsArrive();
        EXPECT_TRUE(failure.empty()) << failure;
    }
}

}  // namespace
}  // namespace lumora::testing
