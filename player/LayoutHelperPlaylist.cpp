/*
 * Plays the looping content list of each region and switches items on time. RegionTimer_Tick picks
 * the next item, moves TickDateTime to the end of its turn, re-arms the timer and passes the item
 * to ShowItem, which makes a renderer if needed, lets ManageMediaInRegion swap the views and then
 * arms a prefetch for the following item. Turn ends are added up from the planned times and not
 * from the current time, so delays do not pile up. After a wait, the generation tells whether the
 * layout still exists. ReplanRegions realigns everything when the clock steps.
 */
#include <algorithm>
#include <chrono>

#include "foundation/EnumConversions.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/TextFormat.h"
#include "player/AnimationsHelper.h"
#include "player/LayoutHelper.h"
#include "player/LayoutHelperState.h"
#include "player/RendererMapping.h"

namespace lumora {

using layout_state::Ui;
using std::chrono::milliseconds;

namespace {

// Gap between starting the entry animation and starting the exit, so the new view is already
// coming in when the old one begins to leave.
constexpr milliseconds kExitAfterEntry{20};
// The next item's renderer is created this long before its switch.
constexpr milliseconds kPrefetchLead{static_cast<std::int64_t>(-LumConstants::PREFETCH_TIMER_TICK_OFFSET * 1000)};

// Negative durations count as 0.
std::int64_t DurationMs(const MediaContent& item) { return std::max<std::int64_t>(item.ContentDuration, 0) * 1000; }

std::int64_t CycleMs(const std::vector<MediaContent>& items) {
    std::int64_t cycle = 0;
    for (const auto& item : items) cycle += DurationMs(item);
    return cycle;
}

// A moment already past gives 0 and not a negative interval, so the timer is due at once.
milliseconds Until(platform::LocalTime moment, platform::LocalTime now) {
    return std::max(std::chrono::duration_cast<milliseconds>(moment - now), milliseconds{0});
}

// Wraps from the last item to the first. An index of -1, meaning nothing shown yet, gives 0, and a
// list of one item stays at 0.
int After(int index, int count) { return index + 1 == count ? 0 : index + 1; }

struct DueItem {
    int index = 0;
    platform::LocalTime end{};
};

// The item due at `now` of a playlist that loops from `start`, and the end of its turn. cycle > 0.
DueItem ItemDueAt(const std::vector<MediaContent>& items, std::int64_t cycle, platform::LocalTime start,
                  platform::LocalTime now) {
    const std::int64_t elapsed = std::chrono::duration_cast<milliseconds>(now - start).count();
    // Division rounded down, so a `now` before `start` also works: elapsed -500 with a cycle of
    // 15000 gives -1, the loop that began 15 seconds before start.
    const std::int64_t cycles = elapsed / cycle - (elapsed % cycle < 0 ? 1 : 0);
    DueItem due{0, start + milliseconds{cycles * cycle}};
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        due.end += milliseconds{DurationMs(items[i])};
        // The end belongs to the next item. With items of 10 and 5 seconds and 25 seconds elapsed,
        // one full cycle is skipped, item 0 ends at exactly 25 and item 1, ending at 30, is due.
        // Items of 0 seconds do not move the end and are passed over.
        if (due.end > now) {
            due.index = i;
            break;
        }
    }
    return due;
}

void RecordPlay(const IContainerView& grid, const MediaContent& item) {
    LayoutHelper::PlaybackContentReportCollection(item.ContentId, layout_state::RegionIdOf(grid), std::nullopt,
                                                  ToString(item.ContentType));
}

// The renderer waiting for its switch is the last child while it is still collapsed; the view on
// screen is the child before it (earlier children are still leaving).
struct SwitchViews {
    std::shared_ptr<IView> leaving;
    std::shared_ptr<IView> entering;
};

SwitchViews FindSwitchViews(const IContainerView& grid) {
    const std::size_t count = grid.ChildCount();
    if (count == 0) return {};
    auto last = grid.ChildAt(count - 1);
    // A visible last child means that no renderer is waiting, so that child is the one on screen.
    // With a single collapsed child there is nothing to leave.
    if (last->IsVisible()) return {last, nullptr};
    return {count > 1 ? grid.ChildAt(count - 2) : nullptr, last};
}

bool HasPrefetchedRenderer(const IContainerView& grid) { return FindSwitchViews(grid).entering != nullptr; }

// Works back from the end and stops at the first visible child, so the item on screen stays.
void RemovePrefetchedRenderers(IContainerView& grid) {
    while (grid.ChildCount() > 0 && !grid.ChildAt(grid.ChildCount() - 1)->IsVisible())
        grid.RemoveChildAt(grid.ChildCount() - 1);
}

// Sets up a one-time timer that creates the renderer of `item` kPrefetchLead before startDateTime,
// which is the end of the current turn. For a turn shorter than the lead the interval is 0 and the
// prefetch starts at once.
void ArmPrefetch(std::shared_ptr<IContainerView> grid, const MediaContent& item, bool isAudioEnabled,
                 platform::LocalTime startDateTime) {
    auto timer = std::make_shared<PrefetchTimer>();
    timer->GridRegion = std::move(grid);
    timer->MediaContent = item;
    timer->IsAudioEnabled = isAudioEnabled;
    timer->StartDateTime = startDateTime;
    timer->SetInterval(Until(startDateTime - kPrefetchLead, layout_state::Now()));
    // The callback holds the timer weakly, because the timer owns the callback and a strong
    // pointer would keep both alive. The list in Ui() is the owner until the tick.
    timer->Tick = [weak = std::weak_ptr<PrefetchTimer>(timer)] {
        if (const auto ticked = weak.lock()) {
            [[maybe_unused]] auto tick = LayoutHelper::PrefetchTimer_Tick(ticked);
        }
    };
    Ui().prefetchTimers.push_back(timer);
    timer->Start();
}

// The turn of the item `next` ends at the timer's TickDateTime (a single item's turn has no end: it
// holds the layout's start). currentContent is the item on screen, none while the region is empty.
platform::Task<void> ShowItem(std::shared_ptr<RegionTimer> timer, std::vector<MediaContent> items,
                              std::optional<MediaContent> currentContent, int next, bool hasNext, bool skipped,
                              std::uint64_t generation) {
    try {
        const int count = static_cast<int>(items.size());
        const MediaContent newContent = items[next];
        const platform::LocalTime switchEnd = timer->TickDateTime;
        // For an item in a loop the start is derived from the end of its turn: an end of 10:00:30
        // and a duration of 10 seconds give 10:00:20.
        const platform::LocalTime itemStart = hasNext ? switchEnd - milliseconds{DurationMs(newContent)} : switchEnd;
        const bool isAudioEnabled = timer->RegionData.IsAudioEnabled;
        const auto grid = timer->GridRegion;

        if (!currentContent) {
            co_await LayoutHelper::LoadMedia(grid, newContent, isAudioEnabled, itemStart, hasNext);
        } else {
            // After a skip, a collapsed renderer was made for an item that is no longer the next
            // one. It has to go, or the switch would show the wrong content.
            if (skipped) RemovePrefetchedRenderers(*grid);
            // The prefetch made nothing (it failed, or the tick was late): the renderer is made now.
            if (!HasPrefetchedRenderer(*grid) && RendererMapping::RendererClassFor(newContent.ContentType))
                co_await LayoutHelper::LoadMedia(grid, newContent, isAudioEnabled, itemStart, true, true);
        }
        if (Ui().generation != generation) co_return;

        co_await LayoutHelper::ManageMediaInRegion(grid, newContent, currentContent);
        // An exit animation may outlast a short turn. If a later tick has moved CurrentIndex on,
        // that tick arms its own prefetch and this one would create a renderer for the wrong item.
        if (Ui().generation != generation || timer->CurrentIndex != next) co_return;

        // A switch at or after the layout's end will not take place, so nothing is prepared for
        // it.
        if (hasNext && switchEnd < LayoutHelper::LayoutEndExpectedTime())
            ArmPrefetch(grid, items[After(next, count)], isAudioEnabled, switchEnd);
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.RegionTimer_Tick");
    }
}

// Moves one region to the item due at the corrected time. It relies on ReplanRegions having closed
// the old rows and dropped the prefetch timers, and either opens a new row itself or leaves that
// to ShowItem.
void ReplanRegion(const std::shared_ptr<RegionTimer>& timer, platform::LocalTime now) {
    if (!timer->CurrentIndex || !timer->RegionData.Content || timer->RegionData.Content->empty()) return;
    const std::vector<MediaContent> items = *timer->RegionData.Content;
    const int count = static_cast<int>(items.size());
    const int current = std::clamp(*timer->CurrentIndex, 0, count - 1);
    const std::int64_t cycle = CycleMs(items);
    const auto grid = timer->GridRegion;
    // Such a region has no switches to plan. Its item stays and only needs a new row.
    if (count == 1 || cycle == 0) {
        RecordPlay(*grid, items[current]);
        return;
    }
    const DueItem due = ItemDueAt(items, cycle, Ui().layoutStartDateTime, now);
    // The end is compared as well as the index, since the same item in another cycle is a
    // different turn and is shown anew.
    const bool sameTurn = due.index == current && due.end == timer->TickDateTime;
    timer->TickDateTime = due.end;
    timer->SetInterval(Until(due.end, now));
    timer->Start();
    if (sameTurn) {
        RecordPlay(*grid, items[current]);
        if (!HasPrefetchedRenderer(*grid) && due.end < LayoutHelper::LayoutEndExpectedTime())
            ArmPrefetch(grid, items[After(current, count)], timer->RegionData.IsAudioEnabled, due.end);
        return;
    }
    timer->CurrentIndex = due.index;
    // Passed as skipped, because a renderer already waiting was prefetched under the old plan.
    [[maybe_unused]] auto show = ShowItem(timer, items, items[current], due.index, true, true, Ui().generation);
}

}  // namespace

platform::Task<void> LayoutHelper::RegionTimer_Tick(std::shared_ptr<RegionTimer> timer) {
    try {
        // Each tick stands for one switch. The timer is started again below only when there is a
        // further item to switch to.
        timer->Stop();
        const std::uint64_t generation = Ui().generation;
        const auto now = layout_state::Now();
        if (now >= LayoutEndExpectedTime()) co_return;
        if (!timer->RegionData.Content || timer->RegionData.Content->empty()) co_return;
        const std::vector<MediaContent> items = *timer->RegionData.Content;
        const int count = static_cast<int>(items.size());
        const int current = std::min(timer->CurrentIndex.value_or(-1), count - 1);
        const std::int64_t cycle = CycleMs(items);
        bool hasNext = count > 1;
        if (hasNext && cycle == 0) {
            LogHelper::LogMessage(FormatText(
                "LayoutHelper.RegionTimer_Tick: every item of region {0} lasts 0 seconds; its first item stays on screen",
                {std::to_string(timer->RegionData.RegionId)}));
            hasNext = false;
        }

        // A layout (re)built in the middle of its time span starts with the item due now.
        bool caughtUp = false;
        int next = 0;
        if (current == -1 && Ui().syncContents && hasNext) {
            const std::int64_t elapsed = std::chrono::duration_cast<milliseconds>(now - Ui().layoutStartDateTime).count();
            // A first tick within the normal start delay begins with item 0. Only a layout that
            // started longer ago jumps into the middle of its loop.
            if (elapsed > LumConstants::REGION_TIMER_START_DURATION) {
                const DueItem due = ItemDueAt(items, cycle, timer->TickDateTime, now);
                timer->TickDateTime = due.end;
                next = due.index;
                caughtUp = true;
            }
        }
        if (!caughtUp) next = After(current, count);

        std::optional<MediaContent> currentContent;
        if (current >= 0 && !caughtUp) currentContent = items[current];

        // TickDateTime is the end of the item `next`. When a late tick finds that end already past,
        // the region moves on to the item due now instead of flashing the ones it missed.
        bool skipped = false;
        if (hasNext) {
            // Counts on from the planned end: with items of 10 and 5 seconds from 10:00:00, the
            // turns end at 10:00:10 and 10:00:15, however late the ticks arrive.
            if (!caughtUp) timer->TickDateTime += milliseconds{DurationMs(items[next])};
            if (timer->TickDateTime <= now) {
                const std::int64_t behind = std::chrono::duration_cast<milliseconds>(now - timer->TickDateTime).count();
                // Whole cycles are skipped in one step, which leaves `next` unchanged. When 32
                // seconds behind with a cycle of 15, 30 are added and the loop below walks the
                // remaining 2. It ends because hasNext implies a cycle above 0.
                timer->TickDateTime += milliseconds{behind / cycle * cycle};
                while (timer->TickDateTime <= now) {
                    next = After(next, count);
                    timer->TickDateTime += milliseconds{DurationMs(items[next])};
                }
                skipped = true;
            }
            timer->SetInterval(Until(timer->TickDateTime, now));
            // Armed before ShowItem is awaited, so loading and animation time does not delay the
            // next switch.
            timer->Start();
        }
        timer->CurrentIndex = next;
        co_await ShowItem(timer, items, currentContent, next, hasNext, skipped, generation);
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.RegionTimer_Tick");
    }
}

// Keeps the layout on screen and realigns its regions with the stepped clock. The old rows are
// closed and the new start timestamp is set before the regions are replanned, because the rows
// opened there copy that timestamp.
void LayoutHelper::ReplanRegions() {
    try {
        auto& state = Ui();
        const auto now = layout_state::Now();
        if (state.regionTimers.empty() || now >= LayoutEndExpectedTime()) return;
        UpdateEndingPlayBackLayout(std::nullopt, std::nullopt, false);
        layout_state::SetLayoutStartTimestamp(LumUtility::GetUnixTimeStamp(now, true));
        for (const auto& prefetch : state.prefetchTimers) prefetch->Stop();
        state.prefetchTimers.clear();
        for (const auto& timer : state.regionTimers) ReplanRegion(timer, now);
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.ReplanRegions");
    }
}


platform::Task<void> LayoutHelper::PrefetchTimer_Tick(std::shared_ptr<PrefetchTimer> timer) {
    try {
        timer->Stop();
        timer->Tick = nullptr;
        // Once off the list, the timer is kept alive by the parameter, and a later replan or
        // tear-down no longer finds it there.
        std::erase(Ui().prefetchTimers, timer);
        co_await LoadMedia(timer->GridRegion, timer->MediaContent, timer->IsAudioEnabled, timer->StartDateTime, true,
                           true);
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.PrefetchTimer_Tick");
    }
}

// Records the play, then swaps the collapsed renderer with the one on screen. For a region that
// was empty the row is all that is needed, since its first renderer is loaded visible.
platform::Task<void> LayoutHelper::ManageMediaInRegion(std::shared_ptr<IContainerView> grdRegion,
                                                       MediaContent mediaContent,
                                                       std::optional<MediaContent> existingContent) {
    try {
        RecordPlay(*grdRegion, mediaContent);
        if (!existingContent) co_return;
        // The two views are picked before the waits and kept by pointer, so children added or
        // removed during the animations do not change which view leaves.
        const auto views = FindSwitchViews(*grdRegion);
        const auto runner = Ui().views.TransitionRunner;
        if (!runner) {
            if (views.entering) views.entering->SetVisible(true);
            if (views.leaving) grdRegion->RemoveChild(*views.leaving);
            co_return;
        }
        co_await platform::ResumeOnDispatcher();
        if (views.entering) {
            // Not awaited, so entry and exit overlap. Only the exit is waited for, because the old
            // view may be removed only after it.
            [[maybe_unused]] auto entry =
                AnimationsHelper::AnimateView(runner, grdRegion, views.entering, true, mediaContent.EntryAnimation, 0);
        }
        co_await platform::Delay(kExitAfterEntry);
        if (views.leaving) {
            co_await AnimationsHelper::AnimateView(runner, grdRegion, views.leaving, false,
                                                   existingContent->ExitAnimation, 0);
            grdRegion->RemoveChild(*views.leaving);
        }
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "LayoutHelper.ManageMediaInRegion");
    }
}

}  // namespace lumora
