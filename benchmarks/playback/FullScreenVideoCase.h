#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumora::benchmark {

// One H.264 1080p30 clip made with GStreamer, played full screen in a region over the whole real
// window on a private Xvfb by the player in a process of its own, then by mpv (--vo=x11) on the same
// display; each process's CPU from /proc over the same length of play.
struct VideoCaseResult {
    // Why the case did not run; empty when it ran.
    std::string skipped;
    std::string drawingPath;
    double playerCpuPercent = 0;
    std::uint64_t framesReceived = 0;
    std::uint64_t framesDropped = 0;
    // None without mpv.
    std::optional<double> mpvCpuPercent;
};

VideoCaseResult RunFullScreenVideoCase(const char* self, int seconds);

// The player's side, when the arguments ask for it: its exit status.
std::optional<int> RunFullScreenVideoPlayerIfAsked(int argc, char** argv);

}  // namespace lumora::benchmark
