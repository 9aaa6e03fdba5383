#include "support/FakeUriHandler.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace lumora::testing {

namespace {

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

FakeUriHandler::FakeUriHandler(const std::string& scheme)
    : previousDataHome_(Environment("XDG_DATA_HOME")), previousConfigHome_(Environment("XDG_CONFIG_HOME")) {
    const auto& root = folder_.Path();
    std::filesystem::create_directories(root / "data" / "applications");
    std::filesystem::create_directories(root / "config");
    const auto program = root / "fake-tpa";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (root / "received").string() << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::ofstream(root / "data" / "applications" / "lumora-fake-tpa.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake app\nNoDisplay=true\nExec=" << program.string()
        << " %u\nMimeType=x-scheme-handler/" << scheme << ";\n";
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/" << scheme << "=lumora-fake-tpa.desktop\n";
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
}

FakeUriHandler::~FakeUriHandler() {
    Restore("XDG_DATA_HOME", previousDataHome_);
    Restore("XDG_CONFIG_HOME", previousConfigHome_);
}

std::vector<std::string> FakeUriHandler::Uris() const {
    std::vector<std::string> uris;
    std::ifstream received(folder_.Path() / "received");
    for (std::string line; std::getline(received, line);) uris.push_back(line);
    return uris;
}

std::vector<std::string> FakeUriHandler::WaitForUris(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Uris().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Uris();
}

}  // namespace lumora::testing
