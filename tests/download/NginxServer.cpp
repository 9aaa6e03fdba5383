/*
 * Starts a private nginx for a test and stops it again. The constructor writes a configuration
 * into a temporary prefix, spawns the process and waits until the port accepts connections; if a
 * step fails, it leaves a reason in problem_ and no process id. A positive pid_ means a running
 * child that the destructor has to end and reap.
 */
#include "NginxServer.h"
#include "support/FreeLoopbackPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace lumora::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// Tries one connection over loopback and closes it at once; a refused connection simply means not
// yet.
bool Accepts(int port) {
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(connection);
    return connected;
}

// A file that cannot be opened gives an empty string, so a log that was not written yet does no
// harm.
std::string Text(const fs::path& file) {
    std::ifstream input(file);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

// With the daemon and the master process switched off, the spawned pid is the serving process
// itself, so signals and waitpid reach it directly. The pid file, logs and temporary folders all
// lie under the prefix, which lets nginx run without rights to the system's folders.
std::string Configuration(const fs::path& prefix, const fs::path& root, int port) {
    const std::string p = prefix.string();
    std::ostringstream conf;
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << p << "/nginx.pid;\n"
         << "error_log " << p << "/error.log;\nevents { worker_connections 64; }\nhttp {\n"
         << "  access_log " << p << "/access.log;\n"
         << "  client_body_temp_path " << p << "/body;\n  proxy_temp_path " << p << "/proxy;\n"
         << "  fastcgi_temp_path " << p << "/fastcgi;\n  uwsgi_temp_path " << p << "/uwsgi;\n"
         << "  scgi_temp_path " << p << "/scgi;\n"
         << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root.string() << ";\n"
         << "    location /whole/ { max_ranges 0; }\n  }\n}\n";
    return conf.str();
}

}  // namespace

NginxServer::NginxServer(const fs::path& root) {
    if (::access(kNginx, X_OK) != 0) {
        problem_ = std::string(kNginx) + " is not installed (Debian package nginx-light)";
        return;
    }
    port_ = testing::FreeLoopbackPort();
    const fs::path conf = prefix_.Path() / "nginx.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // nginx reads it.
    std::ofstream(conf) << Configuration(prefix_.Path(), root, port_);
    const std::string output = (prefix_.Path() / "output.log").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output is opened first and then duplicated for errors, so both end up in one file. It holds
    // what nginx says before its own error log is open.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The argument list keeps bare pointers into these strings, so they need names and must live
    // until the spawn.
    const std::string prefix = prefix_.Path().string() + "/";
    const std::string confText = conf.string();
    std::vector<char*> arguments{const_cast<char*>("nginx"),          const_cast<char*>("-p"),
                                 const_cast<char*>(prefix.c_str()),   const_cast<char*>("-c"),
                                 const_cast<char*>(confText.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, kNginx, &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // posix_spawn returns the error number instead of setting errno.
        problem_ = "cannot start nginx: " + std::string(std::strerror(spawned));
        return;
    }
    // Must be set before the wait, which checks on the child through pid_.
    pid_ = pid;
    if (!WaitUntilListening()) {
        problem_ = "nginx did not listen: " + Text(output) + Text(prefix_.Path() / "error.log");
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Started() now answers false and the destructor has nothing to stop.
        pid_ = -1;
    }
}

NginxServer::~NginxServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Gives nginx up to 100 * 20 ms = 2 seconds to end by itself before it is killed. Either way
    // the child is reaped, so no zombie stays behind.
    for (int wait = 0; wait < 100; ++wait) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

// Polls for up to 250 * 20 ms = 5 seconds. If the child has already ended, for instance over a bad
// configuration, it gives up at once.
bool NginxServer::WaitUntilListening() {
    for (int wait = 0; wait < 250; ++wait) {
        if (Accepts(port_)) return true;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
    }
    return false;
}

std::string NginxServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string NginxServer::AccessLog() const { return Text(prefix_.Path() / "access.log"); }

}  // namespace lumora::testing
