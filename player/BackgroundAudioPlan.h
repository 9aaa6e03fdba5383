#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// When and where a layout's background audio plays: its window runs from its start to its end
// offset (seconds after the layout's start; 0 is unset), and a layout rebuilt part way through
// its window catches up.
namespace lumora::BackgroundAudioPlan {

struct Window {
    // Play at once (else the player is prepared paused until the start timer).
    bool playNow = false;
    // Milliseconds from now to the window's start and end; none: no timer.
    std::optional<double> startInMs;
    std::optional<double> endInMs;
    // Milliseconds into the playlist at which a catch-up start begins.
    double offsetMs = 0;
    // The window is over already: no audio.
    bool endPassed = false;
};

// The window of a layout elapsedMs into it (0 without catch-up).
Window PlanWindow(double elapsedMs, double startSeconds, double endSeconds);

struct Start {
    std::size_t item = 0;
    // Milliseconds into that item.
    double positionMs = 0;
};

// Where a looping playlist of items of these durations (seconds) is offsetMs into it; none when
// it starts at the beginning.
std::optional<Start> StartingPoint(const std::vector<double>& durationsSeconds, double offsetMs);

}  // namespace lumora::BackgroundAudioPlan
