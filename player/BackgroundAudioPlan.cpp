/*
 * Works out the timing of background audio as plain arithmetic without state. PlanWindow turns a
 * layout's start and end offsets into delays from now, and its catch-up offset is the kind of
 * value StartingPoint maps to an item and a position.
 */
#include "player/BackgroundAudioPlan.h"

#include <cmath>
#include <numeric>

namespace lumora::BackgroundAudioPlan {

Window PlanWindow(double elapsedMs, double startSeconds, double endSeconds) {
    double start = startSeconds * 1000.0;
    double end = endSeconds * 1000.0;
    Window window;
    if (elapsedMs > 0) {
        if (elapsedMs >= start) {
            // With a start of 10 s, an end of 60 s and 25000 ms elapsed, the offset is 15000 ms
            // and the end is 35000 ms away.
            window.offsetMs = elapsedMs - start;
            window.playNow = true;
            start = 0;
        } else {
            start -= elapsedMs;
        }
        if (elapsedMs >= end) {
            // An end of 0 is unset and so never counts as passed.
            window.endPassed = end > 0;
            end = 0;
        } else {
            end -= elapsedMs;
        }
    } else {
        window.playNow = start <= 0;
    }
    if (start > 0) window.startInMs = start;
    if (end > start) window.endInMs = end;
    return window;
}

std::optional<Start> StartingPoint(const std::vector<double>& durationsSeconds, double offsetMs) {
    if (offsetMs <= 0) return std::nullopt;
    const double total = std::accumulate(durationsSeconds.begin(), durationsSeconds.end(), 0.0) * 1000.0;
    if (!(total > 0)) return std::nullopt;
    // Items of 10 s and 20 s with an offset of 45000 ms wrap to 15000 ms, which is item 1 at 5000
    // ms.
    const double position = std::fmod(offsetMs, total);
    if (!(position > 0)) return std::nullopt;
    double before = 0;
    for (std::size_t item = 0; item < durationsSeconds.size(); ++item) {
        const double after = before + durationsSeconds[item] * 1000.0;
        if (after > position) return Start{item, position - before};
        before = after;
    }
    return std::nullopt;
}

}  // namespace lumora::BackgroundAudioPlan
