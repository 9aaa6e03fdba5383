/*
 * Registers a shell script as the default handler of a URI scheme inside a temporary folder and
 * reads back what the script recorded. The folder is built before the two environment values that
 * point into it, and they are restored before it goes.
 */
#include "support/FakeUriHandler.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace lumora::testing {

FakeUriHandler::FakeUriHandler(const std::string& scheme)
    : dataHome_("XDG_DATA_HOME", (folder_.Path() / "data").string()),
      configHome_("XDG_CONFIG_HOME", (folder_.Path() / "config").string()) {
    const auto& root = folder_.Path();
    std::filesystem::create_directories(root / "data" / "applications");
    std::filesystem::create_directories(root / "config");
    const auto program = root / "fake-tpa";
    // Each call appends its first argument as one line, so earlier URIs are kept.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (root / "received").string() << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    std::ofstream(root / "data" / "applications" / "lumora-fake-tpa.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake app\nNoDisplay=true\nExec=" << program.string()
        << " %u\nMimeType=x-scheme-handler/" << scheme << ";\n";
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/" << scheme << "=lumora-fake-tpa.desktop\n";
}

std::vector<std::string> FakeUriHandler::Uris() const {
    std::vector<std::string> uris;
    // Until the first URI arrives the file does not exist; the reads then fail and the list is
    // empty.
    std::ifstream received(folder_.Path() / "received");
    for (std::string line; std::getline(received, line);) uris.push_back(line);
    return uris;
}

// The script runs in another process, hence the polling. After 20 seconds the result may hold
// fewer than count.
std::vector<std::string> FakeUriHandler::WaitForUris(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Uris().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Uris();
}

}  // namespace lumora::testing
