/*
 * A tiny HTTP server that answers each complete request with 200 and the whole body, whatever
 * range was asked for, and records the Range headers. One background thread accepts and answers
 * connections one at a time, while the test reads the recorded headers through a mutex.
 */
#include "RangeIgnoringServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace lumora::testing {

namespace {

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void SendAll(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
        // hung up into an error return; otherwise SIGPIPE would end the test process.
        const ssize_t count = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) return;
        sent += static_cast<std::size_t>(count);
    }
}

}  // namespace

RangeIgnoringServer::RangeIgnoringServer(std::string body) : body_(std::move(body)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is zero, so the system picks a free one, and getsockname reads it
    // back.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("range-ignoring server: no loopback port");
    port_ = ntohs(address.sin_port);
    // Started last, when the listener and the port are ready for use.
    thread_ = std::thread([this] { Serve(); });
}

RangeIgnoringServer::~RangeIgnoringServer() {
    stopping_ = true;
    // The thread sees the flag after at most one 50 ms poll, once any current answer is done. The
    // listener is closed only after the join, so Serve never polls a closed descriptor.
    thread_.join();
    ::close(listener_);
}

std::string RangeIgnoringServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> RangeIgnoringServer::RangeHeaders() const {
    std::lock_guard lock(mutex_);
    return ranges_;
}

void RangeIgnoringServer::Serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Answer(connection);
        ::close(connection);
    }
}

void RangeIgnoringServer::Answer(int connection) {
    std::string request;
    char buffer[4096];
    // The headers may arrive in several pieces, so it reads up to the blank line. A client that
    // leaves before that is neither answered nor recorded.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) return;
        request.append(buffer, static_cast<std::size_t>(count));
    }
    // Header names ignore case. Lowering keeps the length, so positions found in the copy also fit
    // the original, from which the value is taken.
    const std::string lower = LowerCase(request);
    const auto range = lower.find("\r\nrange:");
    std::string value;
    if (range != std::string::npos) {
        // The match "\r\nrange:" is 8 characters long, and the search for the line's end starts
        // after its own line break. "Range: bytes=5-" gives " bytes=5-", and the space is removed
        // next.
        value = request.substr(range + 8, request.find("\r\n", range + 2) - range - 8);
        value.erase(0, value.find_first_not_of(' '));
    }
    {
        std::lock_guard lock(mutex_);
        // A request without the header adds an empty string, so the list has one entry per
        // request. It is stored before the answer goes out, so a client that has its answer will
        // find it.
        ranges_.push_back(value);
    }
    SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                            std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
}

}  // namespace lumora::testing
