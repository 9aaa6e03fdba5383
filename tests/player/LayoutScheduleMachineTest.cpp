/*
 * Runs the schedule state machine against stored JSON files in virtual time and checks when it
 * builds, shows and clears layouts. The fixture stores layouts 7, 8 and 9; a test stores a
 * schedule, calls Restart() and moves the clock with RunUntil(). The host and the fake views write
 * to one trace, so "create", "shown" and full-screen events can be compared to the millisecond.
 * The later tests cover bad files, days off, advertisements and a clean in the middle of a step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityTime.h"
#include "player/LayoutHelper.h"
#include "player/LayoutScheduleMachine.h"
#include "player/PlaybackFixture.h"

namespace lumora {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Traces what the machine asks of the page and the window.
class FakeScheduleHost final : public ILayoutScheduleHost {
public:
    explicit FakeScheduleHost(std::shared_ptr<testing::Trace> trace) : trace_(std::move(trace)) {}

    bool IsFullScreenMode() override { return fullScreen; }
    // Traced even if full screen is already on, so the trace shows requests rather than changes of
    // state.
    void TryEnterFullScreenMode() override {
        fullScreen = true;
        trace_->Add("enter full screen");
    }
    void ExitFullScreenMode() override {
        fullScreen = false;
        trace_->Add("exit full screen");
    }
    // Finishes without waiting, so restoring adds no time to the sequence.
    platform::Task<void> RestoreLum() override {
        trace_->Add("restore");
        co_return;
    }
    void SetIsAdTime(bool isAdTime) override { trace_->Add(isAdTime ? "ad time" : "no ad time"); }
    void ScreenCaptureLayoutStartEndTimer() override { trace_->Add("screenshot timers stopped"); }
    // The tests take this call as the sign that a layout is on screen. The id is read from
    // LayoutHelper at the moment of the call.
    void SetScreenshotTimerLayoutStart() override { trace_->Add("shown " + std::to_string(LayoutHelper::LayoutID())); }

    // Starts in full screen, so leaving it for an advertisement is a real change.
    bool fullScreen = true;

private:
    std::shared_ptr<testing::Trace> trace_;
};

struct Entry {
    std::int32_t layoutId;
    const char* start;
    const char* end;
};

class LayoutScheduleMachineTest : public testing::PlaybackFixture {
protected:
    LayoutScheduleMachineTest() {
        // Set before anything is scheduled: the entries of these tests start at 10:00:00 or later
        // on the same day.
        SetNow(At(10, 0, 0));
        for (const std::int32_t layoutId : {7, 8, 9}) StoreLayout(layoutId, false);
    }

    // Runs before the members and the base fixture are destroyed, so the machine is cleaned while
    // the root and the dispatcher still exist.
    ~LayoutScheduleMachineTest() override { machine->CleanCurrentSchedule(); }

    // One full-screen region that shows a clock whose content id is ten times the layout id.
    static void StoreLayout(std::int32_t layoutId, bool isAdvertisement) {
        // Layout 7 therefore plays content 70, which is the number seen in "create 70". The item
        // lasts 60 seconds.
        const std::string id = std::to_string(layoutId);
        const std::string json =
            R"({"result":{"layoutId":)" + id + R"(,"layoutType":")" + (isAdvertisement ? "ADVERTISEMENT" : "NORMAL") +
            R"(","aspectRatio":{"aspectRatio":"16:9"},"regions":[{"layoutRegionId":1,"widthInPercentage":100,)"
            R"("heightInPercentage":100,"globalRegionContentPlaylistContents":[{"contentId":)" +
            std::to_string(layoutId * 10) + R"(,"order":1,"durationInSeconds":60,"widgetType":"CLOCK"}]}]}})";
        // A failed ASSERT leaves this helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(json, "Layout_" + id + ".txt", "LayoutJson"));
    }

    // Entries are written in the order given, unsorted, so a test can check that the order in the
    // file does not matter.
    static void StoreSchedule(const std::vector<Entry>& entries) {
        std::string layouts;
        for (const auto& entry : entries) {
            if (!layouts.empty()) layouts += ",";
            layouts += R"({"planogramId":1,"layoutId":)" + std::to_string(entry.layoutId) + R"(,"startDateTime":")" +
                       entry.start + R"(","endDateTime":")" + entry.end + R"("})";
        }
        StoreScheduleText(R"({"result":{"deviceId":5,"layouts":[)" + layouts + "]}}");
    }

    static void StoreScheduleText(const std::string& text) {
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(text, "Schedule.txt", "ScheduleJson"));
    }

    // What a sync does once it has stored a schedule.
    void Restart() {
        // The old schedule is cleaned first, so its steps do not go on beside those of the new
        // one. The task stays in a variable so that it lives while the dispatcher runs.
        machine->CleanCurrentSchedule();
        [[maybe_unused]] auto start = machine->SetLayoutScheduleTimer();
        dispatcher.RunUntilIdle();
    }

    std::vector<std::string> Lines(const std::string& text) const { return trace->Matching(text); }

    // Must be declared before machine, which receives it in its own initializer.
    std::shared_ptr<FakeScheduleHost> host = std::make_shared<FakeScheduleHost>(trace);
    std::shared_ptr<LayoutScheduleMachine> machine = std::make_shared<LayoutScheduleMachine>(root, host);
};

TEST_F(LayoutScheduleMachineTest, TheNextLayoutIsBuiltJustBeforeItsStart) {
    // The later entry is stored first on purpose; playback still follows the start times.
    StoreSchedule({{8, "2024-03-15 10:05:00", "2024-03-15 10:10:00"}, {7, "2024-03-15 10:00:00", "2024-03-15 10:05:00"}});
    Restart();
    RunUntil(At(10, 5, 1));
    EXPECT_THAT(Lines("shown"), ElementsAre("10:00:00.700 shown 7", "10:05:00.050 shown 8"));
    // Layout 8 is built 250 ms before its start and shown 50 ms after it. The first layout has no
    // lead time, so it is built and shown after the start at 10:00:00.
    EXPECT_THAT(Lines("create"), ElementsAre("10:00:00.400 create 70", "10:04:59.750 create 80"));
    EXPECT_EQ(root->ChildCount(), 2u) << "the previous layout's grid went";
    // The timestamp records when the layout was shown, 10:05:00.050, not the scheduled 10:05:00.
    EXPECT_EQ(LayoutHelper::LayoutStartTimestamp(), LumUtility::GetUnixTimeStamp(At(10, 5, 0, 50), true));
    EXPECT_TRUE(machine->isPreScheduledLayout());
    EXPECT_TRUE(machine->isGapBetweenLayout()) << "nothing follows the second entry";
}

TEST_F(LayoutScheduleMachineTest, AStallPastTheNextBoundaryStillReachesTheLayoutDueNow) {
    StoreSchedule({{7, "2024-03-15 10:00:00", "2024-03-15 10:05:00"},
                   {8, "2024-03-15 10:05:00", "2024-03-15 10:06:00"},
                   {9, "2024-03-15 10:06:00", "2024-03-15 10:15:00"}});
    Restart();
    // Layout 8 is being built when the UI thread stands still past its end.
    RunUntil(At(10, 4, 59, 800));
    // 90 seconds from 10:04:59.800 lead to 10:06:29.800, past the end of layout 8 and into layout
    // 9. The machine has to find the entry due now instead of taking the next one in the list.
    dispatcher.StallFor(std::chrono::seconds{90});
    RunUntil(At(10, 7, 0));
    const std::vector<std::string> shown = Lines("shown");
    ASSERT_FALSE(shown.empty());
    // Compares the last seven characters, the length of "shown 9", because the exact time after
    // the stall is not what is tested.
    EXPECT_EQ(shown.back().substr(shown.back().size() - 7), "shown 9");
    EXPECT_TRUE(machine->layoutScheduleTimer()->IsEnabled()) << "the schedule goes on to the end of layout 9";
}

TEST_F(LayoutScheduleMachineTest, AGapClearsTheScreenUntilTheNextStart) {
    StoreSchedule({{7, "2024-03-15 10:00:00", "2024-03-15 10:05:00"}, {8, "2024-03-15 10:05:01", "2024-03-15 10:10:00"}});
    Restart();
    // This is inside the one-second gap from 10:05:00 to 10:05:01: the grid of layout 7 is gone
    // and just the root's own child is left.
    RunUntil(At(10, 5, 0));
    EXPECT_EQ(root->ChildCount(), 1u);
    EXPECT_THAT(Lines("no ad time"), ElementsAre("10:00:00.200 no ad time", "10:04:59.550 no ad time"));
    RunUntil(At(10, 5, 2));
    EXPECT_THAT(Lines("shown"), ElementsAre("10:00:00.700 shown 7", "10:05:01.050 shown 8"));
}

TEST_F(LayoutScheduleMachineTest, TwoEntriesOfOneLayoutRestartItAtTheBoundary) {
    StoreSchedule({{7, "2024-03-15 10:00:00", "2024-03-15 10:05:00"}, {7, "2024-03-15 10:05:00", "2024-03-15 10:10:00"}});
    Restart();
    RunUntil(At(10, 5, 1));
    // The second entry counts as a new start although the layout id is the same.
    EXPECT_THAT(Lines("shown"), ElementsAre("10:00:00.700 shown 7", "10:05:00.050 shown 7"));
}

TEST_F(LayoutScheduleMachineTest, OverlappingEntriesPlayTheEarlierOneToItsEnd) {
    StoreSchedule({{7, "2024-03-15 10:00:00", "2024-03-15 10:10:00"}, {8, "2024-03-15 10:05:00", "2024-03-15 10:15:00"}});
    Restart();
    RunUntil(At(10, 10, 1));
    // The start of layout 8 at 10:05 falls inside the first entry, so layout 7 is shown again
    // there. Layout 8 gets the rest of its time, from 10:10 to 10:15.
    EXPECT_THAT(Lines("shown"), ElementsAre("10:00:00.700 shown 7", "10:05:00.050 shown 7", "10:10:00.050 shown 8"));
}

TEST_F(LayoutScheduleMachineTest, AnEmptyScheduleStopsTheTimer) {
    StoreSchedule({});
    Restart();
    RunUntil(At(10, 0, 1));
    EXPECT_THAT(Lines("screenshot timers stopped"), ElementsAre("10:00:00.200 screenshot timers stopped"));
    // The timer exists but is stopped; on a day off it is not created at all.
    EXPECT_FALSE(machine->layoutScheduleTimer()->IsEnabled());
    EXPECT_EQ(root->ChildCount(), 1u);
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
}

TEST_F(LayoutScheduleMachineTest, AnUnreadableScheduleIsLoggedAndTheScreenCleared) {
    struct BadFileCase {
        const char* name;
        std::optional<std::string> text;
        const char* logLine;
    };
    const BadFileCase cases[] = {
        {"corrupt", "{\"result\": [", "MainPage.ReadLayoutSchedule"},
        {"missing", std::nullopt, "no layout schedule is stored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round first gets a good schedule on screen, so the cleared screen afterwards is a
        // result of the bad file.
        StoreSchedule({{7, "2024-03-15 10:00:00", "2024-03-15 12:00:00"}});
        Restart();
        // Relative to the current time, because the clock runs on from one case to the next.
        RunUntil(Now() + std::chrono::seconds{1});
        ASSERT_EQ(root->ChildCount(), 2u);

        if (c.text) {
            StoreScheduleText(*c.text);
        } else {
            std::filesystem::remove(platform::AppContext::Current().Paths().localFolder / "ScheduleJson" / "Schedule.txt");
        }
        // Removes the "shown" line of the good schedule, which would otherwise break the check for
        // an empty list below.
        trace->Clear();
        Restart();
        RunUntil(Now() + std::chrono::seconds{5});
        EXPECT_EQ(root->ChildCount(), 1u);
        EXPECT_THAT(Lines("shown"), IsEmpty());
        EXPECT_FALSE(machine->layoutSchedule());
        Settle();
        EXPECT_TRUE(logs->Contains(c.logLine));
    }
}

TEST_F(LayoutScheduleMachineTest, AnEntryWithAnUnreadableTimeIsLeftOut) {
    // The start of layout 8 lacks its seconds. That entry alone is dropped and logged; layout 7
    // still plays.
    StoreSchedule({{8, "2024-03-15 10:00", "2024-03-15 10:10:00"}, {7, "2024-03-15 10:00:00", "2024-03-15 10:05:00"}});
    Restart();
    RunUntil(At(10, 0, 1));
    EXPECT_THAT(Lines("shown"), ElementsAre("10:00:00.700 shown 7"));
    Settle();
    EXPECT_TRUE(logs->Contains("the entry of layout 8"));
}

TEST_F(LayoutScheduleMachineTest, NothingPlaysOnAWeeklyOffDay) {
    StoreSchedule({{7, "2024-03-15 10:00:00", "2024-03-15 10:05:00"}});
    // 15 March 2024 is a Friday, so the second name in the list is the one that matches.
    SettingsHelper::AddSetting(LumConstants::SETTING_WEEK_OFF_KEY, std::string("SAT,FRI"), false);
    Restart();
    RunUntil(At(10, 1, 0));
    EXPECT_FALSE(machine->layoutScheduleTimer());
    EXPECT_EQ(root->ChildCount(), 1u);
}

TEST_F(LayoutScheduleMachineTest, AdvertisementLayoutsLeaveAndRegainFullScreen) {
    // Stores layout 8 again under the same file name, this time as an advertisement.
    StoreLayout(8, true);
    StoreSchedule({{7, "2024-03-15 10:00:00", "2024-03-15 10:05:00"},
                   {8, "2024-03-15 10:05:00", "2024-03-15 10:10:00"},
                   {9, "2024-03-15 10:10:00", "2024-03-15 10:15:00"}});
    Restart();
    RunUntil(At(10, 10, 3));
    // "screen" would also match "screenshot timers stopped", so this list shows too that the
    // machine did not ask for that here. Full screen is left 450 ms before the advertisement
    // starts and regained 550 ms after it ends.
    EXPECT_THAT(Lines("screen"), ElementsAre("10:04:59.550 exit full screen", "10:10:00.550 enter full screen"));
    // The advertisement appears 1.050 s after its start, and layout 9 450 ms before its own.
    EXPECT_THAT(Lines("shown"),
                ElementsAre("10:00:00.700 shown 7", "10:05:01.050 shown 8", "10:09:59.550 shown 9"));
    EXPECT_THAT(Lines("restore"), ElementsAre("10:09:59.550 restore"));
    // "no ad time" contains "ad time", so the list holds both kinds of call in order.
    EXPECT_THAT(Lines("ad time"), ElementsAre("10:00:00.200 no ad time", "10:05:00.550 ad time",
                                              "10:09:59.550 no ad time"));
    EXPECT_FALSE(machine->IsAdvertisementCurrentlyPlaying());
}

TEST_F(LayoutScheduleMachineTest, ACleanWhileAStepWaitsEndsThatStep) {
    StoreSchedule({{7, "2024-03-15 10:00:00", "2024-03-15 10:05:00"}});
    Restart();
    // 300 ms lies between the step at 10:00:00.200 and the build at 10:00:00.400 seen in the first
    // test, so the clean comes while the machine waits.
    RunUntil(At(10, 0, 0, 300));
    machine->CleanCurrentSchedule();
    // Runs past the end of the entry, so a step that had survived the clean would show up in the
    // trace or as a pending timer.
    RunUntil(At(10, 6, 0));
    EXPECT_THAT(Lines("shown"), IsEmpty());
    EXPECT_EQ(root->ChildCount(), 1u);
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
}

}  // namespace
}  // namespace lumora
