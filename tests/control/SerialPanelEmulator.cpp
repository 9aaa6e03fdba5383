/*
 * Plays a display at one end of a serial line, with a socat child process joining two
 * pseudo-terminals that appear as links in the given folder. The constructor starts socat, waits
 * for both links, opens both ends and only then starts the thread, which cuts the incoming bytes
 * into commands, records each and writes the reply set for it. Replies and frames are shared with
 * the test's thread under one mutex. The destructor joins the thread before it closes the
 * descriptors that thread uses.
 */
#include "control/SerialPanelEmulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace lumora::testing {

namespace {

// Turns the termios constant, which need not equal the rate, into a number that tests can compare.
// A speed not listed gives 0.
unsigned BaudOf(speed_t speed) {
    switch (speed) {
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        default: return 0;
    }
}

}  // namespace

SerialPanelEmulator::SerialPanelEmulator(const std::filesystem::path& folder, std::string name)
    : playerPort_(folder / name), panelPort_(folder / (name + "-far")) {
    const std::string first = "pty,raw,echo=0,link=" + playerPort_.string();
    const std::string second = "pty,raw,echo=0,link=" + panelPort_.string();
    // The spawn call wants mutable pointers, hence the casts. The two strings own the text and
    // outlive the call, and the null pointer ends the list.
    std::vector<char*> argv{const_cast<char*>("socat"), const_cast<char*>(first.c_str()),
                            const_cast<char*>(second.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&socat_, "socat", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        socat_ = -1;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The links appear some time after the spawn. If they do not come within 20 seconds, an open
    // below fails and started_ stays false.
    while (std::chrono::steady_clock::now() < deadline &&
           !(std::filesystem::exists(playerPort_) && std::filesystem::exists(panelPort_))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Held open so that socat keeps the pair while the player opens and closes its end.
    keepOpen_ = ::open(playerPort_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    panelFd_ = ::open(panelPort_.c_str(), O_RDWR | O_NOCTTY);
    if (keepOpen_ < 0 || panelFd_ < 0) return;
    termios raw{};
    tcgetattr(panelFd_, &raw);
    // Raw mode lets the framing bytes 0x02 and 0x03 through; a terminal in its usual mode can take
    // 0x03 for the interrupt key.
    cfmakeraw(&raw);
    tcsetattr(panelFd_, TCSANOW, &raw);
    started_ = true;
    thread_ = std::thread([this] { Serve(); });
}

SerialPanelEmulator::~SerialPanelEmulator() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (panelFd_ >= 0) ::close(panelFd_);
    if (keepOpen_ >= 0) ::close(keepOpen_);
    if (socat_ > 0) {
        ::kill(socat_, SIGTERM);
        ::waitpid(socat_, nullptr, 0);
    }
}

void SerialPanelEmulator::SetReply(const std::string& command, std::optional<std::string> reply) {
    std::lock_guard lock(mutex_);
    replies_[command] = std::move(reply);
}

std::vector<SerialPanelEmulator::Frame> SerialPanelEmulator::Frames() {
    std::lock_guard lock(mutex_);
    return frames_;
}

void SerialPanelEmulator::Serve() {
    std::string pending;
    while (!stopping_) {
        pollfd poll{panelFd_, POLLIN, 0};
        // The 20 ms limit brings the loop back to stopping_ when nothing arrives, so that the join
        // in the destructor can return.
        if (::poll(&poll, 1, 20) <= 0 || (poll.revents & POLLIN) == 0) continue;
        char buffer[256];
        const ssize_t read = ::read(panelFd_, buffer, sizeof buffer);
        if (read <= 0) continue;
        pending.append(buffer, static_cast<std::size_t>(read));
        for (std::size_t end = pending.find('\x03'); end != std::string::npos; end = pending.find('\x03')) {
            // The nearest start byte before the end counts, so noise or a broken frame in front is
            // dropped. For the bytes 02 A B 03, start is 0 and end is 3, which gives AB. With no
            // start byte the frame is recorded as an empty command.
            const std::size_t start = pending.rfind('\x02', end);
            const std::string command = start == std::string::npos ? "" : pending.substr(start + 1, end - start - 1);
            pending.erase(0, end + 1);
            termios settings{};
            // Terminal settings belong to the device and not to a descriptor, so this one shows
            // the speed the player has set at its end.
            tcgetattr(keepOpen_, &settings);
            std::optional<std::string> reply;
            {
                std::lock_guard lock(mutex_);
                frames_.push_back({command, BaudOf(cfgetospeed(&settings))});
                // Copied under the lock and written after it is released. A command without an
                // entry, or with an empty one, is recorded but not answered.
                if (const auto found = replies_.find(command); found != replies_.end()) reply = found->second;
            }
            if (reply) ::write(panelFd_, reply->data(), reply->size());
        }
    }
}

}  // namespace lumora::testing
