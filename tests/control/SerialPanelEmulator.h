#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/RequiredService.h"

namespace lumora::testing {

// A serial display panel at the far end of a socat pseudo-terminal pair. The player opens
// PlayerPort(); the emulator reads STX...ETX frames at the other end and answers each command
// from its reply table (no entry: silence).
class SerialPanelEmulator {
public:
    struct Frame {
        std::string command;
        unsigned baudRate = 0;
    };

    explicit SerialPanelEmulator(const std::filesystem::path& folder, std::string name = "panel");
    ~SerialPanelEmulator();

    // False when socat is missing or did not come up (the test skips, or fails under CI).
    bool Started() const { return started_; }
    std::string PlayerPort() const { return playerPort_.string(); }

    void SetReply(const std::string& command, std::optional<std::string> reply);
    std::vector<Frame> Frames();

private:
    void Serve();

    std::filesystem::path playerPort_;
    std::filesystem::path panelPort_;
    pid_t socat_ = -1;
    int keepOpen_ = -1;
    int panelFd_ = -1;
    bool started_ = false;
    std::mutex mutex_;
    std::map<std::string, std::optional<std::string>> replies_;
    std::vector<Frame> frames_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Skips the test when the emulator did not start, or fails it when CI=true.
#define LUMORA_REQUIRE_SERIAL_EMULATOR(emulator) LUMORA_REQUIRE_SERVICE((emulator).Started(), "socat did not start")

}  // namespace lumora::testing
