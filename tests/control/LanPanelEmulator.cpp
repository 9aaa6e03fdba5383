/*
 * Plays a display panel on a background thread that serves one connection at a time: greeting, one
 * message, one answer, close. The mutex guards the recorded messages and the options that change
 * while the thread runs, and the counters read across threads are atomic. The port is known before
 * the thread starts, so a test can connect as soon as the constructor returns.
 */
#include "control/LanPanelEmulator.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>

namespace lumora::testing {

using asio::ip::tcp;

std::string Md5Hex(const std::string& text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    std::size_t length = 0;
    EVP_Q_digest(nullptr, "MD5", nullptr, text.data(), text.size(), digest.data(), &length);
    std::string hex;
    for (std::size_t i = 0; i < length; ++i) {
        // Two digits and the closing null: the byte 10 becomes "0a". The 16 bytes of an MD5 give
        // the 32 digits that Answer cuts off.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

LanPanelEmulator::LanPanelEmulator(Options options) : options_(std::move(options)) {
    // Port 0 lets the system choose a free port, which is read back after the bind.
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { Serve(); });
}

LanPanelEmulator::~LanPanelEmulator() {
    // Set before the connection below, which only serves to wake the blocked accept. In the other
    // order Serve could take it for a client and wait again.
    stopping_ = true;
    asio::io_context wake;
    tcp::socket socket(wake);
    std::error_code ignored;
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
    thread_.join();
}

std::vector<std::string> LanPanelEmulator::Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
}

void LanPanelEmulator::SetFault(Fault fault) {
    std::lock_guard lock(mutex_);
    options_.fault = fault;
}

void LanPanelEmulator::Serve() {
    while (true) {
        tcp::socket socket(io_);
        std::error_code error;
        acceptor_.accept(socket, error);
        if (stopping_) return;
        if (error) continue;
        // Counted before anything is read, so a client that sends nothing shows up here but not in
        // Messages().
        ++connections_;
        Fault fault;
        {
            std::lock_guard lock(mutex_);
            // The copy holds for the whole connection, so SetFault affects the next one, and the
            // lock is not held during blocking reads and writes.
            fault = options_.fault;
        }
        std::array<char, 512> buffer{};
        if (fault != Fault::SilentGreeting) {
            // With the default options the greeting is "NTC 1 k3x9q2" and a line end.
            const std::string greeting =
                fault == Fault::GarbageGreeting
                    ? std::string("\xff\xfe garbage")
                    : options_.protocol + " " + (options_.isProtected ? "1" : "0") + " " + options_.challenge + "\r\n";
            asio::write(socket, asio::buffer(greeting), error);
            if (fault == Fault::CloseAfterGreeting) continue;
        }
        const std::size_t read = socket.read_some(asio::buffer(buffer), error);
        if (error) continue;
        const std::string message(buffer.data(), read);
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
        }
        if (fault == Fault::SilentAnswer) {
            // Waits until the client sends more or closes, so the client meets silence and not a
            // closed connection.
            socket.read_some(asio::buffer(buffer), error);
            continue;
        }
        asio::write(socket, asio::buffer(Answer(message)), error);
    }
}

std::string LanPanelEmulator::Answer(const std::string& message) {
    std::string command = message;
    const bool pdp = options_.protocol == "PDP";
    if (options_.isProtected) {
        const std::string expected =
            pdp ? Md5Hex(options_.challenge + options_.password)
                : Md5Hex(options_.userName + ":" + options_.password + ":" + options_.challenge);
        if (command.substr(0, 32) != expected) return "ER401";
        command = command.substr(32);
    }
    if (pdp) {
        // The length check comes first: it protects front() and back() and keeps size() - 2 from
        // wrapping below zero.
        if (command.size() < 2 || command.front() != '\x02' || command.back() != '\x03') return "ER401";
        command = command.substr(1, command.size() - 2);
    } else {
        // Searching backwards from position 0 tests for a prefix: "00QPW" passes and leaves "QPW".
        if (command.rfind("00", 0) != 0) return "ER401";
        command = command.substr(2);
    }
    // Needed from here on for power and muted; the options read above do not change after
    // construction.
    std::lock_guard lock(mutex_);
    std::string answer;
    if (command == "PON") {
        options_.power = true;
        answer = "PON";
    } else if (command == "POF") {
        options_.power = false;
        answer = "POF";
    } else if (command == "AMT:1" || command == "AMT:0") {
        options_.muted = command == "AMT:1";
        answer = command;
    } else if (command == "QPW") {
        answer = std::string("QPW:") + (options_.power ? "1" : "0");
    } else if (command == "QAM") {
        answer = std::string("QAM:") + (options_.muted ? "1" : "0");
    } else {
        answer = "ER401";
    }
    return pdp ? "\x02" + answer + "\x03" : answer + "\r\n";
}

}  // namespace lumora::testing
