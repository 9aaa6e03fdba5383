/*
 * Starts Xvfb with the write end of a pipe as its descriptor 3, reads the display number from the
 * other end and keeps the process until the destructor ends it. A failed start is reported only by
 * an empty display_; server_ may then still hold a process that has to be ended.
 */
#include "support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

extern char** environ;

namespace lumora::testing {

namespace {

constexpr int kDisplayFd = 3;
constexpr std::chrono::milliseconds kStartPatience{10'000};

// The display number Xvfb writes once it listens, read up to its line end.
std::string ReadDisplayNumber(int input) {
    std::string number;
    // One deadline covers the whole number, so poll gets only the time left. A timeout, an error
    // or an end of file before the line end gives an empty string, even after some digits.
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{input, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return {};
        char c = 0;
        if (::read(input, &c, 1) != 1) return {};
        if (c == '\n') return number;
        number += c;
    }
    return {};
}

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
    int pipeEnds[2];
    // Both ends close on exec, so the server keeps only the copy that dup2 makes. Once the parent
    // has closed its write end too, a server that dies early shows up as an end of file instead of
    // a full wait.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    std::vector<std::string> words{"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-nolisten", "tcp",
                                   "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"};
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t server = -1;
    const int error = ::posix_spawnp(&server, "Xvfb", &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (error == 0) {
        server_ = server;
        const std::string number = ReadDisplayNumber(pipeEnds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ::close(pipeEnds[0]);
}

XvfbServer::~XvfbServer() {
    // With no process started, server_ is still -1, and kill would send the signal to every
    // process the user may signal.
    if (server_ <= 0) return;
    ::kill(server_, SIGTERM);
    int status = 0;
    ::waitpid(server_, &status, 0);
}

}  // namespace lumora::testing
