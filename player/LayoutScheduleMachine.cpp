/*
 * Decides which scheduled layout is on screen and when that changes. A one-shot timer fires
 * shortly before each boundary; RunStepAsync then picks the current and next entries, builds or
 * clears the layout, and Arm sets the timer for the following boundary, which is either the next
 * start or the end before a gap. Steps wait for disk reads and delays, so after most waits they
 * compare cleanGeneration_ and stop if the schedule was cleaned meanwhile. A clock step replans at
 * once or, while a step is running, as soon as it ends.
 */
#include "player/LayoutScheduleMachine.h"

#include <algorithm>
#include <chrono>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/TextFormat.h"
#include "platform/Dispatcher.h"
#include "player/App.h"
#include "player/LayoutHelper.h"
#include "server/PlayerLayoutAssembly.h"

namespace lumora {

namespace {

using std::chrono::milliseconds;

constexpr const char* kScheduleFile = "Schedule.txt";
constexpr const char* kScheduleFolder = "ScheduleJson";
// Entries are picked as they will be just after the boundary that the tick comes before.
constexpr milliseconds kPickAhead{LumConstants::CAMPAIGN_PRELOAD_OFFSET};
// Smaller than kPickAhead by the tick delay. A tick armed this far ahead of a boundary therefore
// looks at a moment one tick delay past it and finds the new entry.
constexpr milliseconds kArmAhead{LumConstants::CAMPAIGN_PRELOAD_OFFSET - LumConstants::SCHEDULE_TIMER_TICK_DELAY};
constexpr milliseconds kFirstTick{LumConstants::LAYOUT_SCHEDULE_TIMER_START_DURATION};
constexpr milliseconds kAdvertisementFullScreenDelay{1000};

platform::LocalTime LumNowPlus(milliseconds ahead) {
    return LumExtensions::ToLumTime(platform::Clock::Current().LocalNow() + ahead);
}

platform::LocalTime Parse(const std::optional<std::string>& text) {
    return LumExtensions::ToLumDateTime(text.value_or(""));
}

// Uses the parser itself as the test, so an entry that passes here can be parsed later without
// throwing.
bool Readable(const ScheduledLayout& entry) {
    try {
        Parse(entry.startDateTime);
        Parse(entry.endDateTime);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

using C = LumConstants;

// The entry with the stored texts of its layout and of that layout's content descriptions.
std::string StampOf(const ScheduledLayout& entry) {
    // Two stamps are equal only if the entry, the layout text and the texts of its background,
    // audio and region contents all match, so comparing them shows whether a stored change affects
    // the playing layout.
    std::string stamp = json::Json(entry).dump();
    const auto layoutText =
        LumUtility::ReadTextFile(FormatText(C::JSON_FILE_NAME_FOR_LAYOUT, {std::to_string(entry.layoutId)}),
                                 C::JSON_FOLDER_NAME_FOR_LAYOUT);
    stamp += "\n" + layoutText.value_or("");
    const auto layout = LumUtility::JsonDocumentFromText<LumLayout>(layoutText);
    // Without a readable layout there are no content ids to follow, and the stamp consists of the
    // entry and the raw text.
    if (!layout || !layout->result) return stamp;
    std::vector<std::int32_t> contentIds;
    if (layout->result->backgroundImageContentId) contentIds.push_back(*layout->result->backgroundImageContentId);
    for (const Audio& audio : layout->result->audios.value_or(std::vector<Audio>{})) contentIds.push_back(audio.contentId);
    for (const Region& region : layout->result->regions.value_or(std::vector<Region>{}))
        for (const auto& item : region.globalRegionContentPlaylistContents.value_or(
                 std::vector<GlobalRegionContentPlaylistContent>{}))
            contentIds.push_back(item.contentId);
    for (const std::int32_t contentId : contentIds)
        stamp += "\n" + LumUtility::ReadTextFile(FormatText(C::JSON_FILE_NAME_FOR_CONTENT, {std::to_string(contentId)}),
                                                 C::JSON_FOLDER_NAME_FOR_CONTENT)
                            .value_or("");
    return stamp;
}

// A failure gives no stamp, which KeepCurrentLayoutIfUnchanged treats as a change.
std::optional<std::string> StampOrNone(const ScheduledLayout& entry) {
    try {
        return StampOf(entry);
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "MainPage.CurrentLayoutStamp");
        return std::nullopt;
    }
}

}  // namespace

// A null host is replaced by a plain ILayoutScheduleHost, so the other methods call host_ without
// checking it.
LayoutScheduleMachine::LayoutScheduleMachine(std::shared_ptr<IContainerView> grdMain,
                                             std::shared_ptr<ILayoutScheduleHost> host)
    : grdMain_(std::move(grdMain)), host_(host ? std::move(host) : std::make_shared<ILayoutScheduleHost>()) {}

LayoutScheduleMachine::~LayoutScheduleMachine() {
    if (layoutScheduleTimer_) layoutScheduleTimer_->Stop();
}

// Loads the schedule and starts the timer for the first step. During the weekly off time it
// returns early and no timer is started.
platform::Task<void> LayoutScheduleMachine::SetLayoutScheduleTimer() {
    // Keeps the machine alive across the waits, as the caller may let go of it meanwhile. The
    // other coroutines here do the same.
    const auto self = shared_from_this();
    try {
        if (LumUtility::IsWeeklyOffTime()) co_return;
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "MainPage.SetLayoutScheduleTimer");
        co_return;
    }
    co_await ReadLayoutSchedule();
    if (!layoutScheduleTimer_) {
        layoutScheduleTimer_ = std::make_shared<platform::DispatcherTimer>();
        // Both pointers are weak: the machine owns the timer and the timer owns this callback, so
        // strong ones would form a cycle that is never freed.
        layoutScheduleTimer_->Tick = [weakSelf = weak_from_this(),
                                      weakTimer = std::weak_ptr<platform::DispatcherTimer>(layoutScheduleTimer_)] {
            const auto machine = weakSelf.lock();
            const auto timer = weakTimer.lock();
            if (machine && timer) machine->LayoutScheduleTimer_Tick(timer);
        };
    }
    layoutScheduleTimer_->SetInterval(kFirstTick);
    layoutScheduleTimer_->Start();
}

platform::Task<void> LayoutScheduleMachine::ReadLayoutSchedule() {
    const auto self = shared_from_this();
    // Touches no members, because it runs on a pool thread. The result is stored only after the
    // wait.
    auto read = []() -> std::optional<LumLayoutSchedule> {
        try {
            auto schedule = LumUtility::ReadJsonFromTextFile<LumLayoutSchedule>(kScheduleFile, kScheduleFolder);
            if (!schedule) LogHelper::LogMessage("MainPage.ReadLayoutSchedule: no layout schedule is stored");
            return schedule;
        } catch (...) {
            LogHelper::ExceptionLogging(std::current_exception(), "MainPage.ReadLayoutSchedule");
            return std::nullopt;
        }
    };
    auto schedule = co_await platform::RunOnPool(read);
    if (schedule && schedule->result && schedule->result->layouts) {
        auto& layouts = *schedule->result->layouts;
        // GetLayouts parses these times on each call and would throw at a malformed one, so a
        // single bad entry would block the whole schedule.
        std::erase_if(layouts, [](const ScheduledLayout& entry) {
            if (Readable(entry)) return false;
            LogHelper::LogMessage(FormatText("MainPage.ReadLayoutSchedule: the entry of layout {0} has a start or "
                                             "end that is not \"yyyy-MM-dd HH:mm:ss\"; it is left out",
                                             {std::to_string(entry.layoutId)}));
            return true;
        });
        // The fixed "yyyy-MM-dd HH:mm:ss" form sorts by time when compared as text. A stable sort
        // keeps entries with equal starts in their stored order, which decides between them in
        // GetLayouts.
        std::ranges::stable_sort(layouts, {}, [](const ScheduledLayout& entry) { return *entry.startDateTime; });
    }
    layoutSchedule_ = std::move(schedule);
}

// Chooses the current and next entries for the moment kPickAhead from now. With no entries loaded,
// both keep their earlier values.
void LayoutScheduleMachine::GetLayouts() {
    if (!layoutSchedule_ || !layoutSchedule_->result || !layoutSchedule_->result->layouts ||
        layoutSchedule_->result->layouts->empty())
        return;
    const auto& layouts = *layoutSchedule_->result->layouts;
    const auto pickTime = LumNowPlus(kPickAhead);
    // The start is included and the end is not: with 10:00 to 11:00 and 11:00 to 12:00, a pick
    // time of 11:00:00 gives the second. Where entries overlap, the one that started first wins
    // until it ends.
    const auto current = std::ranges::find_if(layouts, [&](const ScheduledLayout& entry) {
        return Parse(entry.startDateTime) <= pickTime && Parse(entry.endDateTime) > pickTime;
    });
    const auto next = std::ranges::find_if(
        layouts, [&](const ScheduledLayout& entry) { return Parse(entry.startDateTime) > pickTime; });
    currentLayout_ = current == layouts.end() ? std::nullopt : std::optional(*current);
    nextLayout_ = next == layouts.end() ? std::nullopt : std::optional(*next);
}

// Stops the timer and posts the step, so the work begins after the tick handler has returned. The
// step arms the timer again if there is a further boundary.
void LayoutScheduleMachine::LayoutScheduleTimer_Tick(std::shared_ptr<platform::DispatcherTimer> sender) {
    try {
        sender->Stop();
        platform::Dispatcher::Current().Post([self = shared_from_this(), sender] {
            [[maybe_unused]] auto step = self->RunStepAsync(sender);
        });
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "MainPage.LayoutScheduleTimer_Tick");
    }
}

// One pass of the schedule: close the old rows, pick the entries, change the screen if needed,
// then arm the next tick. `replan` marks a pass caused by a clock step, which rebuilds even when
// the layout id is unchanged.
platform::Task<void> LayoutScheduleMachine::RunStepAsync(std::shared_ptr<platform::DispatcherTimer> timer, bool replan) {
    const auto self = shared_from_this();
    const std::uint64_t generation = cleanGeneration_;
    ++stepsRunning_;
    // A step of the clock that came meanwhile re-plans once this step is over.
    struct StepEnd {
        LayoutScheduleMachine& machine;
        // Runs on every way out, including early returns and exceptions, so the count cannot stay
        // raised. Declared after `self`, it is destroyed while the machine is still held. Only the
        // last running step posts the pending replan.
        ~StepEnd() {
            if (--machine.stepsRunning_ > 0 || !machine.isReplanPending_) return;
            machine.isReplanPending_ = false;
            platform::Dispatcher::Current().Post([weak = machine.weak_from_this()] {
                if (const auto later = weak.lock()) later->ReplanAfterClockStep();
            });
        }
    } stepEnd{*this};
    try {
        // Read before GetLayouts replaces currentLayout_, since the branches below compare the new
        // entry with what was playing.
        const std::int32_t previousId = currentLayout_ ? currentLayout_->layoutId : 0;
        if (previousId > 0 && (isPreScheduledLayout_ || replan))
            LayoutHelper::UpdateEndingPlayBackLayout(std::nullopt, std::nullopt, !replan);
        // Returns without arming, so the timer stays stopped once the weekly off time begins.
        if (LumUtility::CheckWeeklyOffTime(LumNowPlus(kPickAhead))) co_return;
        GetLayouts();

        // Armed at the end of an entry that a later, overlapping entry outlasts: that entry plays on
        // from its own start instead of leaving the screen blank.
        const bool outlasted = isGapBetweenLayout_ && currentLayout_;
        if (outlasted) isGapBetweenLayout_ = false;

        // Nothing should play now. An empty layout request clears the screen, but only if
        // something was playing.
        if (isGapBetweenLayout_ || (!currentLayout_ && !nextLayout_) || (replan && !currentLayout_)) {
            if (previousId != 0) co_await CreatePlayerLayoutAsync(std::nullopt, true);
            if (generation != cleanGeneration_) co_return;
            host_->SetIsAdTime(false);
        } else if (!currentLayout_) {
            // Something starts later; the default background stays.
        } else if (currentLayout_->layoutId == previousId && !isPreScheduledLayout_ && !replan) {
            // Not a boundary: the same layout goes on.
        } else {
            const ScheduledLayout entry = *currentLayout_;
            // At a normal boundary Arm has already had the answer worked out for the next layout.
            // In the other cases this entry was not foreseen, so it is looked up now.
            if (!isPreScheduledLayout_ || outlasted) {
                auto isAdLayout = [layoutId = entry.layoutId] { return APIHelper::IsAdLayout(layoutId); };
                isUpcomingAd_ = co_await platform::RunOnPool(isAdLayout);
                if (generation != cleanGeneration_) co_return;
            }
            // Contents are synchronised when the entry is joined after its start, so the regions
            // begin with the item due now. At a planned boundary they begin with their first item.
            co_await CreatePlayerLayoutAsync(entry, !isPreScheduledLayout_ || outlasted);
            if (generation != cleanGeneration_) co_return;
        }

        // Both flags described the boundary just handled. They are reset before Arm, which sets
        // them for the next one.
        isPreScheduledLayout_ = false;
        isUpcomingAd_ = false;
        host_->CleanDecryptedFiles();
        Arm(*timer);
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "MainPage.LayoutScheduleTimer_Tick");
    }
}

// Works out the next boundary and starts the timer for it. With no current and no next entry, only
// the host's screen capture timer is called and this timer stays stopped.
void LayoutScheduleMachine::Arm(platform::DispatcherTimer& timer) {
    if (!currentLayout_ && !nextLayout_) {
        host_->ScreenCaptureLayoutStartEndTimer();
        return;
    }
    std::optional<std::string> boundary = nextLayout_ ? nextLayout_->startDateTime : std::nullopt;
    // A set flag means that the boundary just handled was the end before a gap, so the next one is
    // the start of the following entry.
    if (isGapBetweenLayout_) {
        isGapBetweenLayout_ = false;
    } else {
        // An entry from 10:00 to 11:00 followed by one at 11:30 has a gap: the timer is armed for
        // 11:00 to clear the screen and, on the next pass, for 11:30. If the next entry starts at
        // or before 11:00, its start is the boundary.
        isGapBetweenLayout_ =
            currentLayout_ &&
            (!nextLayout_ || Parse(nextLayout_->startDateTime) - Parse(currentLayout_->endDateTime) > milliseconds{0});
        if (isGapBetweenLayout_) boundary = currentLayout_->endDateTime;
    }
    if (!nextLayout_ && !isGapBetweenLayout_) return;

    const auto interval = Parse(boundary) - LumNowPlus(kArmAhead);
    if (interval <= milliseconds{0}) {
        // A step that ran late past the boundary re-plans from now, once; an entry kept from an earlier
        // schedule that still lies behind would tick at once, forever, and leaves the timer stopped.
        if (boundary != passedBoundary_) {
            // Remembered so that the same boundary triggers only one replan. If it is still behind
            // after that, the timer stays stopped.
            passedBoundary_ = boundary;
            LogHelper::LogMessage(FormatText(
                "MainPage.LayoutScheduleTimer_Tick: the boundary {0} has passed; the schedule is planned again from now",
                {boundary.value_or("")}));
            // Inside a step the replan has to wait for its end, which StepEnd takes care of.
            // Otherwise it is posted directly.
            if (stepsRunning_ > 0) {
                isReplanPending_ = true;
            } else {
                platform::Dispatcher::Current().Post([weak = weak_from_this()] {
                    if (const auto later = weak.lock()) later->ReplanAfterClockStep();
                });
            }
            return;
        }
        LogHelper::LogMessage(FormatText(
            "MainPage.LayoutScheduleTimer_Tick: the boundary {0} has passed; the layout-schedule timer stays stopped",
            {boundary.value_or("")}));
        return;
    }
    passedBoundary_.reset();
    // Tells the next step that it stands at a boundary, so it switches layouts even if both
    // entries use the same layout id.
    isPreScheduledLayout_ = true;
    timer.SetInterval(interval);
    timer.Start();
    host_->SetScreenshotTimerLayoutEnd(*boundary);

    // Each arming gets its own number, so a slow lookup started for an earlier boundary cannot
    // overwrite the flag of this one.
    const std::uint64_t sequence = ++armSequence_;
    if (isGapBetweenLayout_) {
        isUpcomingAd_ = false;
    } else {
        // nextLayout_ is set here: without a next entry and without a gap the method has already
        // returned.
        [[maybe_unused]] auto precompute = PrecomputeUpcomingAdAsync(nextLayout_->layoutId, sequence);
    }
}

platform::Task<void> LayoutScheduleMachine::PrecomputeUpcomingAdAsync(std::int32_t layoutId, std::uint64_t armSequence) {
    const auto self = shared_from_this();
    auto isAdLayout = [layoutId] { return APIHelper::IsAdLayout(layoutId); };
    const bool isAd = co_await platform::RunOnPool(isAdLayout);
    if (armSequence == armSequence_) isUpcomingAd_ = isAd;
}

// Builds the scheduled layout behind the old one, shows it and then removes the older grids. When
// no layout is given, or none can be read or built, the screen is cleared instead.
platform::Task<void> LayoutScheduleMachine::CreatePlayerLayoutAsync(std::optional<ScheduledLayout> scheduledLayout,
                                                                    bool syncContents) {
    const auto self = shared_from_this();
    const std::uint64_t generation = cleanGeneration_;
    try {
        // An advertisement leaves full screen before it is shown, followed by a one-second wait. A
        // failed exit is logged and the layout is still built.
        if (isUpcomingAd_) {
            try {
                host_->ExitFullScreenMode();
            } catch (...) {
                LogHelper::ExceptionLogging(std::current_exception(),
                                            "MainPage.CreatePlayerLayoutAsync => ExitFullScreenMode");
            }
            co_await platform::Delay(kAdvertisementFullScreenDelay);
            if (generation != cleanGeneration_) co_return;
        } else if (!isAdvertisementCurrentlyPlaying_) {
            SwitchToFullscreen();
        }

        bool newLayoutAdded = false;
        if (scheduledLayout && scheduledLayout->layoutId > 0) {
            auto readLayout = [layoutId = scheduledLayout->layoutId] { return APIHelper::GetCurrentLayout(layoutId); };
            const std::optional<PlayerLayout> data = co_await platform::RunOnPool(readLayout);
            if (generation != cleanGeneration_) co_return;
            // Also set when no layout was read, which gives false, so the ad state of the previous
            // layout does not linger.
            host_->SetIsAdTime(data && data->IsAdvertisement);
            if (!data) {
                LogHelper::LogMessage(FormatText("GetCurrentLayout returned null for layout Id: {0}",
                                                 {std::to_string(scheduledLayout->layoutId)}));
            } else {
                const auto grdLayout =
                    co_await LayoutHelper::GetScreenRegionsAsync(grdMain_, *data, *scheduledLayout, syncContents);
                if (generation != cleanGeneration_) co_return;
                if (grdLayout) {
                    newLayoutAdded = true;
                    // The old layout stays visible for the overlap while the new one gets ready
                    // underneath, which avoids a blank moment. After an advertisement this wait is
                    // left out.
                    if (!isAdvertisementCurrentlyPlaying_) {
                        co_await platform::Delay(kOldLayoutOverlap);
                        if (generation != cleanGeneration_) co_return;
                    }
                    host_->SetScreenshotTimerLayoutStart();
                    grdLayout->SetVisible(true);
                    if (App* app = App::Current()) app->LayoutShown();
                    // The way back from an advertisement to a normal layout: restore the host,
                    // wait a second, then enter full screen.
                    if (!isUpcomingAd_ && isAdvertisementCurrentlyPlaying_) {
                        co_await host_->RestoreLum();
                        co_await platform::Delay(kAdvertisementFullScreenDelay);
                        if (generation != cleanGeneration_) co_return;
                        SwitchToFullscreen();
                    }
                    // Updated last, because the checks above need to know whether the previous
                    // layout was an advertisement.
                    isAdvertisementCurrentlyPlaying_ = data->IsAdvertisement;
                }
            }
        }

        if (newLayoutAdded) {
            // Every older layout grid goes; the new one is the last child.
            while (grdMain_->ChildCount() > 2) {
                // Child 0 stays and the oldest grid is always at index 1, so with children 0, A, B
                // and C first A and then B go, leaving C.
                if (const auto old = std::dynamic_pointer_cast<IContainerView>(grdMain_->ChildAt(1)))
                    LayoutHelper::ClearLayoutGrid(old);
                grdMain_->RemoveChildAt(1);
            }
        } else {
            // Without a new layout, every grid above child 0 goes, and the timers and contents of
            // the old layout are cleared with it.
            RemoveLayoutGrids();
            LayoutHelper::ClearLayoutContents();
        }
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "MainPage.CreatePlayerLayoutAsync");
    }
}

// Stops the schedule and empties the screen. The generation moves on first, so steps that are
// waiting give up when they resume instead of showing a layout or arming the timer.
void LayoutScheduleMachine::CleanCurrentSchedule() {
    ++cleanGeneration_;
    try {
        if (layoutScheduleTimer_) {
            layoutScheduleTimer_->Stop();
            layoutScheduleTimer_->Tick = nullptr;
            // With the pointer cleared, SetLayoutScheduleTimer creates a new timer, and the
            // methods that check for one know that no schedule is running.
            layoutScheduleTimer_.reset();
        }
        RemoveLayoutGrids();
        LayoutHelper::ClearLayoutContents();
        currentLayout_.reset();
        isGapBetweenLayout_ = false;
        isPreScheduledLayout_ = false;
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "MainPage.CleanCurrentSchedule");
    }
}

// Gives the stamp of the playing layout for a later comparison, or nothing when no entry, timer or
// layout grid is present. The entry is copied into the job, since currentLayout_ may change while
// the pool reads the files.
platform::Task<std::optional<std::string>> LayoutScheduleMachine::CurrentLayoutStamp() {
    const auto self = shared_from_this();
    if (!currentLayout_ || !layoutScheduleTimer_ || grdMain_->ChildCount() < 2) co_return std::nullopt;
    auto stamp = [entry = *currentLayout_] { return StampOrNone(entry); };
    co_return co_await platform::RunOnPool(stamp);
}

// Reloads the schedule and returns true if the playing layout can simply go on. That needs the
// same entry and the same stamp; the timer is then armed anew, because the boundaries after it may
// have changed.
platform::Task<bool> LayoutScheduleMachine::KeepCurrentLayoutIfUnchanged(std::string stamp) {
    const auto self = shared_from_this();
    const std::uint64_t generation = cleanGeneration_;
    co_await ReadLayoutSchedule();
    if (generation != cleanGeneration_ || !layoutScheduleTimer_) co_return false;
    // Copied first, since GetLayouts overwrites currentLayout_ with the pick from the new
    // schedule.
    const std::optional<ScheduledLayout> playing = currentLayout_;
    GetLayouts();
    if (!currentLayout_ || !playing || json::Json(*currentLayout_) != json::Json(*playing)) co_return false;
    auto restamp = [entry = *currentLayout_] { return StampOrNone(entry); };
    const std::optional<std::string> now = co_await platform::RunOnPool(restamp);
    if (generation != cleanGeneration_ || !layoutScheduleTimer_ || now != stamp) co_return false;
    layoutScheduleTimer_->Stop();
    // The flags belong to the old arming. A leftover gap flag would make Arm skip the end of the
    // current entry.
    isGapBetweenLayout_ = false;
    isPreScheduledLayout_ = false;
    Arm(*layoutScheduleTimer_);
    co_return true;
}

// Brings the schedule in line with a changed clock. If the same entry is still due, only its
// regions are realigned and the timer is armed again; otherwise a full step changes the layout.
void LayoutScheduleMachine::ReplanAfterClockStep() {
    try {
        if (!layoutScheduleTimer_) return;
        // Two passes at once would both change the grids and the timer, so this one is put off
        // until the running step ends.
        if (stepsRunning_ > 0) {
            isReplanPending_ = true;
            return;
        }
        layoutScheduleTimer_->Stop();
        const std::optional<ScheduledLayout> playing = currentLayout_;
        GetLayouts();
        isGapBetweenLayout_ = false;
        isPreScheduledLayout_ = false;
        if (playing && currentLayout_ && json::Json(*playing) == json::Json(*currentLayout_)) {
            LayoutHelper::ReplanRegions();
            Arm(*layoutScheduleTimer_);
            return;
        }
        // The playing entry is put back so that the step sees its id as the previous one, closes
        // its rows and clears it if nothing is due. The step then picks the entries again.
        currentLayout_ = playing;
        [[maybe_unused]] auto step = RunStepAsync(layoutScheduleTimer_, true);
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "MainPage.ReplanAfterClockStep");
    }
}

// Leaves child 0 in place and removes the layout grids above it, last one first.
void LayoutScheduleMachine::RemoveLayoutGrids() {
    try {
        if (!grdMain_) return;
        while (grdMain_->ChildCount() > 1) grdMain_->RemoveChildAt(grdMain_->ChildCount() - 1);
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "MainPage.RemoveLayoutGrids");
    }
}

// Asks the host only when it is not already in full screen. A failure is logged and does not stop
// the layout from being shown.
void LayoutScheduleMachine::SwitchToFullscreen() {
    try {
        if (!host_->IsFullScreenMode()) host_->TryEnterFullScreenMode();
    } catch (...) {
        LogHelper::ExceptionLogging(std::current_exception(), "MainPage.SwitchToFullscreen");
    }
}

}  // namespace lumora
