#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/LayoutRecords.h"
#include "platform/DispatcherTimer.h"
#include "platform/Task.h"
#include "player/IContainerView.h"
#include "player/ILayoutScheduleHost.h"

namespace lumora {

// The top timer of playback, owned by the main page: at each tick it picks the current and the next
// entry of the stored layout schedule ("Schedule.txt" in "ScheduleJson"), builds the current layout
// when it changed or a boundary was reached, clears the screen when nothing is scheduled, and
// re-arms itself 450 ms before the next boundary (the start of the next entry, or the end of the
// current one when a gap follows). The root grid's first child is the page's own view; layout grids
// follow it. UI thread; create with std::make_shared.
class LayoutScheduleMachine : public std::enable_shared_from_this<LayoutScheduleMachine> {
public:
    LayoutScheduleMachine(std::shared_ptr<IContainerView> grdMain, std::shared_ptr<ILayoutScheduleHost> host);
    ~LayoutScheduleMachine();
    LayoutScheduleMachine(const LayoutScheduleMachine&) = delete;
    LayoutScheduleMachine& operator=(const LayoutScheduleMachine&) = delete;

    // How long a new layout is built beside the old one before it is shown.
    static constexpr std::chrono::milliseconds kOldLayoutOverlap{500};

    // Reads the schedule and (re)starts the timer with a first tick after 200 ms; nothing on a
    // weekly off-day.
    platform::Task<void> SetLayoutScheduleTimer();
    // Loads the stored schedule (on the pool) and sorts its entries by start; entries whose times do
    // not read are dropped with a log line. A missing or unreadable file leaves no schedule.
    platform::Task<void> ReadLayoutSchedule();
    // Picks currentLayout and nextLayout at now + 500 ms; without entries both keep their values.
    void GetLayouts();
    // The timer's tick: stops the timer that raised it and starts one step of the state machine on
    // the dispatcher; the step re-arms that timer.
    void LayoutScheduleTimer_Tick(std::shared_ptr<platform::DispatcherTimer> sender);
    // Builds the entry's layout and puts it on screen; none (or a layout that cannot be built)
    // clears the screen.
    platform::Task<void> CreatePlayerLayoutAsync(std::optional<ScheduledLayout> scheduledLayout, bool syncContents);
    // Stops and drops the timer, clears the screen and the layout state. A step that is waiting
    // meanwhile ends without building or arming.
    void CleanCurrentSchedule();
    // What plays now as it is stored: the entry, its layout and the descriptions of its contents;
    // none while no layout plays.
    platform::Task<std::optional<std::string>> CurrentLayoutStamp();
    // Re-reads the stored schedule; when the entry current now and what it plays are still as the
    // stamp says, re-arms the timer for the next boundary, keeps the layout on screen and answers
    // true. Otherwise nothing changes but the schedule read, and the caller rebuilds.
    platform::Task<bool> KeepCurrentLayoutIfUnchanged(std::string stamp);
    // The clock stepped or its zone changed: the schedule is read at the corrected now, as if that
    // moment had just been reached. The entry on screen plays on with its regions re-planned, or the
    // entry due now replaces it (joined late) or the screen is cleared; the timer is armed for the
    // next boundary from now. Nothing while the timer is off; a step under way re-plans when it ends.
    void ReplanAfterClockStep();
    void RemoveLayoutGrids();
    void SwitchToFullscreen();

    const std::optional<LumLayoutSchedule>& layoutSchedule() const { return layoutSchedule_; }
    const std::optional<ScheduledLayout>& currentLayout() const { return currentLayout_; }
    const std::optional<ScheduledLayout>& nextLayout() const { return nextLayout_; }
    bool isGapBetweenLayout() const { return isGapBetweenLayout_; }
    bool isPreScheduledLayout() const { return isPreScheduledLayout_; }
    bool IsUpcomingAd() const { return isUpcomingAd_; }
    bool IsAdvertisementCurrentlyPlaying() const { return isAdvertisementCurrentlyPlaying_; }
    // The timer; none until the first start and after CleanCurrentSchedule.
    const platform::DispatcherTimer* layoutScheduleTimer() const { return layoutScheduleTimer_.get(); }

private:
    // replan: a step of the clock, not a tick: the entry due now replaces the one on screen even
    // when it shows the same layout, and nothing on screen stays when no entry is due.
    platform::Task<void> RunStepAsync(std::shared_ptr<platform::DispatcherTimer> timer, bool replan = false);
    void Arm(platform::DispatcherTimer& timer);
    platform::Task<void> PrecomputeUpcomingAdAsync(std::int32_t layoutId, std::uint64_t armSequence);

    std::shared_ptr<IContainerView> grdMain_;
    std::shared_ptr<ILayoutScheduleHost> host_;
    std::optional<LumLayoutSchedule> layoutSchedule_;
    std::optional<ScheduledLayout> currentLayout_;
    std::optional<ScheduledLayout> nextLayout_;
    std::shared_ptr<platform::DispatcherTimer> layoutScheduleTimer_;
    bool isGapBetweenLayout_ = false;
    bool isPreScheduledLayout_ = false;
    bool isUpcomingAd_ = false;
    bool isAdvertisementCurrentlyPlaying_ = false;
    // Moves on at every CleanCurrentSchedule: a step that finds it moved ends.
    std::uint64_t cleanGeneration_ = 0;
    // Moves on at every arming: a precomputed advertisement flag is kept only for its own boundary.
    std::uint64_t armSequence_ = 0;
    int stepsRunning_ = 0;
    bool isReplanPending_ = false;
    // The boundary a late step found passed and re-planned from: a second time, it stays stopped.
    std::optional<std::string> passedBoundary_;
};

}  // namespace lumora
