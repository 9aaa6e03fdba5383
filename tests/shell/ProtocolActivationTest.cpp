#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PlayerProcess.h"
#include "support/TempFolder.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs a program with the test's environment and the given variables, and waits for its exit code (-1
// when it did not start).
int RunProgram(std::vector<std::string> arguments, const std::vector<std::string>& variables = {}) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = EnvironmentWith(variables);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const fs::path& file) {
    std::ifstream stream(file);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit = 60s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool HasSocket(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_socket(error)) return true;
    }
    return false;
}

// The player installed into a prefix of its own and declared as the desktop's handler of "lum"
// and "lumoraclose"; the URIs are opened as the desktop opens them.
TEST(ProtocolActivationTest, TheInstalledPlayerServesItsSchemesThroughTheDesktop) {
    if (RunProgram({"gio", "version"}) != 0) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") FAIL() << "gio is missing";
        GTEST_SKIP() << "gio is missing";
    }
    TempFolder root;
    const fs::path prefix = root.Path() / "prefix";
    ASSERT_EQ(RunProgram({"cmake", "--install", PlayerProcess::Executable().parent_path().parent_path().string(), "--prefix",
                   prefix.string()}),
              0);
    const fs::path desktopFile = prefix / "share" / "applications" / "lumora.desktop";
    ASSERT_TRUE(fs::exists(desktopFile));
    const std::string declaration = Text(desktopFile);
    EXPECT_NE(declaration.find("MimeType=x-scheme-handler/lum;x-scheme-handler/lumoraclose;"), std::string::npos);

    fs::create_directories(root.Path() / "config");
    std::ofstream(root.Path() / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/lum=lumora.desktop\nx-scheme-handler/lumoraclose=lumora.desktop\n";
    const fs::path home = root.Path() / "home";
    fs::create_directories(home);
    const std::vector<std::string> desktop{"XDG_DATA_HOME=" + (prefix / "share").string(),
                                           "XDG_CONFIG_HOME=" + (root.Path() / "config").string()};

    PlayerProcess player(home, root.Path() / "player.log", prefix / "bin" / "lumora", PlayerProcess::Companion::None,
                         desktop);
    ASSERT_TRUE(WaitFor([&] { return HasSocket(PlayerProcess::RuntimeFolder(home)); }));

    // What the desktop starts for the URIs: the installed executable, with the player's own folders.
    std::vector<std::string> opener = desktop;
    opener.insert(opener.end(), {"LUMORA_HOME=" + home.string(),
                                 "XDG_RUNTIME_DIR=" + PlayerProcess::RuntimeFolder(home).string(),
                                 "QT_QPA_PLATFORM=offscreen"});
    // Once its start-up has shown the first page (which asks the server for the time): a hand-over
    // during the start-up is undone by it.
    ASSERT_TRUE(WaitFor([&] { return Text(root.Path() / "player.log").find("Server time offset") != std::string::npos; }));
    EXPECT_EQ(RunProgram({"gio", "open", "lum://pause?tpappid=3"}, opener), 0);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(home / "LocalState" / "tpa.txt"); }));
    EXPECT_EQ(RunProgram({"gio", "open", "lumoraclose://"}, opener), 0);
    EXPECT_TRUE(WaitFor([&] { return player.HasExited(); }));
    EXPECT_EQ(player.ExitCode(), 0) << Text(root.Path() / "player.log");
}

}  // namespace
}  // namespace lumora::testing
