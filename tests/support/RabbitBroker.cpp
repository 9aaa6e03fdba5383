/*
 * Runs a RabbitMQ node and its epmd as child processes and speaks AMQP to the node through
 * rabbitmq-c. The constructor writes the configuration and calls Start, which spawns the processes
 * and retries Open until a login succeeds. Kill and StopNode both end in EndGroup, which resets
 * the process ID to -1; Running() reads that value, and Start needs it to launch again. Folder,
 * node name and ports last as long as the object, so a restarted node finds its earlier data.
 */
#include "support/RabbitBroker.h"
#include "support/FreeLoopbackPort.h"

#include <amqp.h>
#include <amqp_tcp_socket.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kServer = "/usr/lib/rabbitmq/bin/rabbitmq-server";
constexpr const char* kEpmd = "/usr/bin/epmd";
constexpr auto kStartLimit = 90s;

std::string Text(const fs::path& file) {
    std::ifstream input(file);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

// One connection with channel 1 open, or a null state.
amqp_connection_state_t Open(int port) {
    amqp_connection_state_t state = amqp_new_connection();
    amqp_socket_t* socket = amqp_tcp_socket_new(state);
    // Five seconds limit the TCP connect only, not the login that follows.
    timeval timeout{5, 0};
    if (!socket || amqp_socket_open_noblock(socket, "127.0.0.1", port, &timeout) != AMQP_STATUS_OK ||
        amqp_login(state, "/", 0, 131072, 0, AMQP_SASL_METHOD_PLAIN, RabbitBroker::kUserName, RabbitBroker::kPassword)
                .reply_type != AMQP_RESPONSE_NORMAL) {
        amqp_destroy_connection(state);
        return nullptr;
    }
    // The outcome of opening the channel is read separately, through amqp_get_rpc_reply.
    amqp_channel_open(state, 1);
    if (amqp_get_rpc_reply(state).reply_type != AMQP_RESPONSE_NORMAL) {
        amqp_destroy_connection(state);
        return nullptr;
    }
    return state;
}

// Ends a connection from Open, innermost first: the channel, the connection, then the memory of
// the state.
void Close(amqp_connection_state_t state) {
    amqp_channel_close(state, 1, AMQP_REPLY_SUCCESS);
    amqp_connection_close(state, AMQP_REPLY_SUCCESS);
    amqp_destroy_connection(state);
}

// Starts the program at the given path, without a PATH search, and returns its process ID or -1.
// The argv and envp arrays only point into the caller's strings, which must stay alive during the
// call.
pid_t Spawn(const char* program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const fs::path& output) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Comes after the open, so stderr is duplicated from the redirected stdout and both end up in
    // the same file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own: the node's helpers end with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child itself, which is what lets EndGroup signal
    // kill(-pid).
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program, &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

// Signals the whole group, waits up to patience for its leader to exit, and kills what is left.
// The ID is taken by reference and set to -1, so a second call does nothing.
void EndGroup(pid_t& pid, int signal, std::chrono::milliseconds patience) {
    if (pid <= 0) return;
    ::kill(-pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        // Once the leader has been reaped, helpers still in its group get SIGKILL.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            ::kill(-pid, SIGKILL);
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace

// The process ID in the node name keeps test programs that run at the same time apart, for example
// lumora-4242@localhost.
RabbitBroker::RabbitBroker()
    : nodeName_("lumora-" + std::to_string(::getpid()) + "@localhost"),
      port_(testing::FreeLoopbackPort()),
      distributionPort_(testing::FreeLoopbackPort()),
      epmdPort_(testing::FreeLoopbackPort()) {
    for (const char* name : {"mnesia", "log", "home"}) fs::create_directories(folder_.Path() / name);
    std::ofstream(folder_.Path() / "rabbitmq.conf") << "listeners.tcp.1 = 127.0.0.1:" << port_ << "\n"
                                                    << "default_user = " << kUserName << "\n"
                                                    << "default_pass = " << kPassword << "\n"
                                                    << "loopback_users = none\n";
    // An Erlang term, the empty list: no plugin is enabled.
    std::ofstream(folder_.Path() / "enabled_plugins") << "[].\n";
    // The result is not needed here: a failure leaves Running() false and the reason in Problem().
    Start();
}

RabbitBroker::~RabbitBroker() {
    // The node goes before epmd, with which it is registered.
    StopNode();
    EndGroup(epmdPid_, SIGTERM, 2000ms);
}

bool RabbitBroker::Start() {
    if (pid_ > 0) return true;
    if (::access(kServer, X_OK) != 0) {
        problem_ = std::string(kServer) + " is not installed (Debian package rabbitmq-server)";
        return false;
    }
    const fs::path& base = folder_.Path();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    // Keeps everything the node reads or writes in the temporary folder. The configuration path is
    // given without its .conf extension, which the server adds itself.
    const std::vector<std::string> own{
        "HOME=" + (base / "home").string(),
        "ERL_EPMD_PORT=" + std::to_string(epmdPort_),
        "RABBITMQ_NODENAME=" + nodeName_,
        "RABBITMQ_NODE_IP_ADDRESS=127.0.0.1",
        "RABBITMQ_NODE_PORT=" + std::to_string(port_),
        "RABBITMQ_DIST_PORT=" + std::to_string(distributionPort_),
        "RABBITMQ_MNESIA_BASE=" + (base / "mnesia").string(),
        "RABBITMQ_LOG_BASE=" + (base / "log").string(),
        "RABBITMQ_ENABLED_PLUGINS_FILE=" + (base / "enabled_plugins").string(),
        "RABBITMQ_FEATURE_FLAGS_FILE=" + (base / "feature_flags").string(),
        "RABBITMQ_CONFIG_FILE=" + (base / "rabbitmq").string(),
    };
    environment.insert(environment.end(), own.begin(), own.end());
    // Kill leaves epmd running, so a later Start reuses it.
    if (epmdPid_ <= 0) epmdPid_ = Spawn(kEpmd, {"epmd", "-port", std::to_string(epmdPort_)}, environment, base / "epmd.log");
    pid_ = Spawn(kServer, {"rabbitmq-server"}, environment, base / "output.log");
    if (pid_ <= 0) {
        problem_ = "cannot start rabbitmq-server: " + std::string(std::strerror(errno));
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        // A full login is the test of readiness, since a port that accepts connections does not
        // yet prove that the user exists.
        if (const amqp_connection_state_t state = Open(port_)) {
            Close(state);
            return true;
        }
        // A node that has already exited ends the wait early instead of using up the 90 seconds.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;
        std::this_thread::sleep_for(200ms);
    }
    problem_ = "rabbitmq-server did not accept a login: " + Text(base / "output.log");
    Kill();
    return false;
}

void RabbitBroker::Kill() { EndGroup(pid_, SIGKILL, 5000ms); }

// SIGTERM gives the node up to 15 seconds for an orderly shutdown before SIGKILL.
void RabbitBroker::StopNode() { EndGroup(pid_, SIGTERM, 15000ms); }

// Uses a connection of its own for each message and throws when connecting, declaring or sending
// fails.
void RabbitBroker::Publish(const std::string& exchange, const std::string& body) const {
    const amqp_connection_state_t state = Open(port_);
    if (!state) throw std::runtime_error("cannot connect to the test broker");
    amqp_exchange_declare(state, 1, amqp_cstring_bytes(exchange.c_str()), amqp_cstring_bytes("fanout"), 0, 0, 0, 0,
                          amqp_empty_table);
    // The broker answers a declaration but not a plain publish, whose status only tells that the
    // message was sent.
    const bool declared = amqp_get_rpc_reply(state).reply_type == AMQP_RESPONSE_NORMAL;
    // Points at the body without copying it; the explicit size lets it contain zero bytes.
    amqp_bytes_t message{body.size(), const_cast<char*>(body.data())};
    const int published = declared ? amqp_basic_publish(state, 1, amqp_cstring_bytes(exchange.c_str()),
                                                        amqp_cstring_bytes(""), 0, 0, nullptr, message)
                                   : AMQP_STATUS_SOCKET_ERROR;
    // Closes before the throw, so a failure does not leak the connection.
    Close(state);
    if (published != AMQP_STATUS_OK) throw std::runtime_error("cannot publish to " + exchange);
}

}  // namespace lumora::testing
