#pragma once

#include <chrono>
#include <optional>

// How the PDF renderer moves its page list: one visible height per tick, the end once a full step
// would leave less than kEndMargin pixels, then the top again; the first tick aligned to the item's start.
namespace lumora::PdfScrollPlan {

inline constexpr double kEndMargin = 89.0;

struct Step {
    // Where the list scrolls to on this tick; none: it does not move.
    std::optional<double> scrollTo;
    // The position the next tick scrolls to.
    double next = 0;
};

// One tick at position, with the list's visible height step and its scrollable height (none
// without a scroll viewer).
Step Tick(double position, double step, std::optional<double> scrollableHeight);

// The first tick's interval: sinceStart is how long ago the item started, sinceReset how long ago
// the origin was moved to now (the time the computation took); a tick due within 2 s waits a period more.
std::chrono::milliseconds FirstInterval(std::chrono::milliseconds sinceStart, std::chrono::milliseconds sinceReset,
                                        std::chrono::milliseconds period);

// The width of the page list: unbounded (the cell's) when stretched; else the last page's width
// when narrower than the cell, or the cell's width less 80.
double ListWidth(bool isStretched, double lastPageWidth, double cellWidth);

}  // namespace lumora::PdfScrollPlan
