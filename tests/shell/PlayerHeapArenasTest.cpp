#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "PlayerProcess.h"
#include "support/RequiredService.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// glibc places each arena but the main one in a heap of its own, reserved at a multiple of 64 MiB.
constexpr std::uint64_t kArenaHeapAlignment = std::uint64_t{64} << 20;
// The player's cap.
constexpr int kArenas = 2;

// Writable anonymous mappings of the process that start where an arena heap would.
int ArenaHeaps(int process) {
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    int heaps = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, modes, offset, device, inode, path;
        fields >> range >> modes >> offset >> device >> inode >> path;
        const std::uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        if (modes == "rw-p" && inode == "0" && path.empty() && start % kArenaHeapAlignment == 0) ++heaps;
    }
    return heaps;
}

std::string Text(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

TEST(PlayerHeapArenasTest, ThePlayerOnAnX11DisplayKeepsItsThreadsWithinTheArenaCap) {
    const XvfbServer display(640, 360);
    LUMORA_REQUIRE_SERVICE(display.Started(), "Xvfb did not start");
    const TempFolder root;
    const fs::path output = root.Path() / "player-output.log";
    PlayerProcess player(root.Path(), output, PlayerProcess::Executable(), PlayerProcess::Companion::None,
                         {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.Display()});
    // The first page asks the server for the time: by then the drawing probe, the pool and the
    // background tasks have started their threads.
    ASSERT_TRUE(PollUntil([&] { return Text(output).find("Server time offset") != std::string::npos; }, 40s))
        << Text(output);
    EXPECT_LE(ArenaHeaps(player.Pid()), kArenas - 1);
}

}  // namespace
}  // namespace lumora::testing
