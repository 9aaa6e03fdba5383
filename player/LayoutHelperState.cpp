/*
 * Holds the process-wide state behind the LayoutHelper sources as function-local statics, created
 * on first use. The report context is copied in and out under a mutex so that other threads can
 * read it, whereas Ui() has no lock and belongs to the UI thread.
 */
#include "player/LayoutHelperState.h"

#include <charconv>
#include <mutex>

#include "foundation/LumExtensions.h"

namespace lumora::layout_state {

namespace {

std::mutex& ReportMutex() {
    static std::mutex mutex;
    return mutex;
}

ReportContext& ReportValues() {
    static ReportContext context;
    return context;
}

}  // namespace

State& Ui() {
    static State state;
    return state;
}

ReportContext Report() {
    std::lock_guard lock(ReportMutex());
    return ReportValues();
}

void SetReport(const ReportContext& context) {
    std::lock_guard lock(ReportMutex());
    ReportValues() = context;
}

void SetLayoutStartTimestamp(std::int64_t timestamp) {
    std::lock_guard lock(ReportMutex());
    ReportValues().layoutStartTimestamp = timestamp;
}

std::atomic<bool>& ReportingPausedFlag() {
    static std::atomic<bool> paused{false};
    return paused;
}

platform::LocalTime Now() { return LumExtensions::ToLumTime(platform::Clock::Current().LocalNow()); }

// The whole name has to be a number that fits: "12" gives 12, while "12a", an empty name and an
// overflowing value give 0.
std::int32_t RegionIdOf(const IContainerView& grid) {
    const std::string name = grid.Name();
    std::int32_t id = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (error != std::errc{} || end != name.data() + name.size()) return 0;
    return id;
}

}  // namespace lumora::layout_state
