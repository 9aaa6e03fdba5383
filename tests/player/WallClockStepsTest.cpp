/*
 * Plays a stored day of layouts in virtual time while the device's wall clock and zone are
 * changed, and checks that the screen still follows server time. The fixture writes layout,
 * content and schedule files, then runs the schedule machine beside a clock guard that replans it
 * and asks a simulated server for the time difference. The main test plays the day with changes,
 * replays it without them at the recorded server moments, and compares screens, loads and playback
 * rows. A run has to be finished before the next one begins, since both share the fixture's
 * machine, guard, trace and database. A separate test drives the guard alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/SettingsHelper.h"
#include "player/LayoutHelper.h"
#include "player/LayoutScheduleMachine.h"
#include "player/PlaybackFixture.h"
#include "player/WallClockGuard.h"
#include "records/PlaybackRecords.h"
#include "records/RowReader.h"
#include "records/SQLiteHelper.h"

namespace lumora {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using C = LumConstants;

// One entry of a region's playlist. The order of the entries in the list becomes their order
// number, starting at 1.
struct Item {
    std::int32_t contentId;
    const char* type;
    std::int32_t seconds;
};

// What happens to the device's clock at a moment of the day.
struct ClockChange {
    // A moment as the unchanged day would have it, not as the device shows it after earlier
    // changes; it is turned into monotonic time before use.
    platform::LocalTime at;
    // Moves the device's UTC, negative for backwards. The zone field moves only the local offset,
    // so one change can carry either or both.
    milliseconds wall{0};
    seconds zone{0};
};

// The screen at a moment of server time: the layout, and per region the item on screen with the
// moment its turn began (videos join late from it).
using Samples = std::multimap<platform::LocalTime, std::string>;

struct Day {
    Samples samples;
    std::vector<std::string> loads;
};

// A day of the stored schedule played by the layout-schedule machine with the clock guard watching,
// the server's clock running with monotonic time.
class WallClockStepsTest : public testing::PlaybackFixture {
protected:
    WallClockStepsTest() {
        // Regions loop on their own: here the first takes 12 + 7 + 11 = 30 s and the second 13 + 9
        // = 22 s, so their items change at different moments.
        StoreLayout(7, {{{71, "VIDEO", 12}, {72, "IMAGE", 7}, {73, "IMAGE", 11}}, {{74, "IMAGE", 13}, {75, "VIDEO", 9}}});
        StoreLayout(8, {{{81, "IMAGE", 17}, {82, "VIDEO", 5}}, {{83, "IMAGE", 60}}});
        StoreLayout(9, {{{91, "VIDEO", 8}, {92, "IMAGE", 19}}});
        // The schedule leaves 11:40 to 11:45 empty, and its last entry runs to 16:00 because the
        // zone change takes server time close to 15:30.
        StoreSchedule({{7, "10:00:00", "11:00:00"},
                       {8, "11:00:00", "11:40:00"},
                       {9, "11:45:00", "13:00:00"},
                       {7, "13:00:00", "16:00:00"}});
    }

    ~WallClockStepsTest() override { Finish(); }

    // Writes one content file per item and one layout file that refers to them by contentId. The
    // file names carry the ids. It returns void because ASSERT_TRUE can only be used in such a
    // function.
    static void StoreLayout(std::int32_t layoutId, const std::vector<std::vector<Item>>& regions) {
        std::string regionsText;
        for (std::size_t r = 0; r < regions.size(); ++r) {
            std::string items;
            for (std::size_t i = 0; i < regions[r].size(); ++i) {
                if (!items.empty()) items += ",";
                items += R"({"contentId":)" + std::to_string(regions[r][i].contentId) + R"(,"order":)" +
                         std::to_string(i + 1) + R"(,"durationInSeconds":)" + std::to_string(regions[r][i].seconds) + "}";
                const std::string id = std::to_string(regions[r][i].contentId);
                const std::string content = R"({"result":{"contentId":)" + id + R"(,"contentType":")" +
                                            regions[r][i].type + R"(","mediaUrl":"http://cms.invalid/media/)" + id +
                                            R"(.bin"}})";
                ASSERT_TRUE(LumUtility::SaveStringToTextFile(
                    content, "Content_" + std::to_string(regions[r][i].contentId) + ".txt", "ContentJson"));
            }
            if (!regionsText.empty()) regionsText += ",";
            // Region ids derive from the layout, so layout 7 gets regions 70 and 71. Each is half
            // the screen wide and placed at 50 * r percent, which fits two regions at most.
            regionsText += R"({"layoutRegionId":)" + std::to_string(layoutId * 10 + static_cast<int>(r)) +
                           R"(,"widthInPercentage":50,"heightInPercentage":100,"topLeftCoordinateXInPercentage":)" +
                           std::to_string(50 * r) + R"(,"globalRegionContentPlaylistContents":[)" + items + "]}";
        }
        const std::string layout = R"({"result":{"layoutId":)" + std::to_string(layoutId) +
                                   R"(,"layoutType":"NORMAL","aspectRatio":{"aspectRatio":"16:9"},"regions":[)" +
                                   regionsText + "]}}";
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(layout, "Layout_" + std::to_string(layoutId) + ".txt", "LayoutJson"));
    }

    // Entries are written in the order given, all on the same date, so an entry cannot run past
    // midnight.
    static void StoreSchedule(const std::vector<std::tuple<std::int32_t, const char*, const char*>>& entries) {
        std::string layouts;
        for (const auto& [layoutId, start, end] : entries) {
            if (!layouts.empty()) layouts += ",";
            layouts += R"({"planogramId":1,"layoutId":)" + std::to_string(layoutId) + R"(,"startDateTime":"2024-03-15 )" +
                       start + R"(","endDateTime":"2024-03-15 )" + end + R"("})";
        }
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(R"({"result":{"deviceId":5,"layouts":[)" + layouts + "]}}",
                                                     "Schedule.txt", "ScheduleJson"));
    }

    // The server's clock: UTC that runs with monotonic time from the start of the day.
    platform::UtcTime ServerUtc() {
        // Only monotonic time is added, so stepping the device's wall clock leaves this value
        // untouched. That makes it the reference the device has to find its way back to.
        return serverUtcAtStart + duration_cast<platform::UtcTime::duration>(dispatcher.VirtualClock().SteadyNow() - steadyAtStart);
    }

    // As the server answers "/time": its clock minus the device's.
    bool RenewServerTime() {
        // A device set back by one hour gets an offset of +3600000 ms; once it is set forward
        // again the offset returns to 0.
        const auto offset = duration_cast<milliseconds>(ServerUtc() - dispatcher.VirtualClock().UtcNow());
        SettingsHelper::SaveLocalStorageValue(C::SETTING_SERVER_TIME_DIFFERENCE_OFFSET, static_cast<double>(offset.count()));
        ++renewals;
        return true;
    }

    // Starts a run at 09:59:50, ten seconds before the first layout. The zone and the stored time
    // difference are reset first, because a previous run with changes leaves both shifted.
    void Begin() {
        dispatcher.VirtualClock().SetUtcOffset(0s);
        SettingsHelper::SaveLocalStorageValue(C::SETTING_SERVER_TIME_DIFFERENCE_OFFSET, 0.0);
        SetNow(At(9, 59, 50));
        // Both starting points are taken at the same virtual instant; time passing between them
        // would put the simulated server ahead or behind for the whole run.
        serverUtcAtStart = dispatcher.VirtualClock().UtcNow();
        steadyAtStart = dispatcher.VirtualClock().SteadyNow();
        machine = std::make_shared<LayoutScheduleMachine>(root, nullptr);
        // Both callbacks hold a plain pointer to the fixture, and the first also needs the
        // machine, so the guard has to be stopped before the machine goes away.
        guard = std::make_shared<WallClockGuard>([this] { machine->ReplanAfterClockStep(); },
                                                 [this] { return RenewServerTime(); });
        guard->Start();
        // The returned object is held in a local, so it stays alive while the dispatcher runs the
        // start.
        [[maybe_unused]] auto start = machine->SetLayoutScheduleTimer();
        dispatcher.RunUntilIdle();
    }

    void Finish() {
        // Makes a second call harmless: a test may finish a run itself, and the destructor calls
        // this again.
        if (!machine) return;
        // The guard is stopped before the schedule is cleaned, so that it cannot ask for a replan
        // during the teardown. Delayed work then gets five virtual seconds before the objects are
        // released.
        guard->Stop();
        machine->CleanCurrentSchedule();
        dispatcher.AdvanceBy(5s);
        Settle();
        machine.reset();
        guard.reset();
    }

    // Turns the view tree into one comparable line, such as "layout 7 | 71 from 10:00:00 | 74".
    // The last child of the root is read as the current layout, and its first container holds the
    // regions.
    static std::string Screen(const testing::FakeContainerView& root) {
        if (root.ChildCount() < 2) return "nothing";
        const auto display = root.ContainerAt(root.ChildCount() - 1)->ContainerAt(0);
        std::string text = "layout " + std::to_string(LayoutHelper::LayoutID());
        for (std::size_t r = 0; r < display->ChildCount(); ++r) {
            const auto region = display->ContainerAt(r);
            std::shared_ptr<testing::FakeRenderer> shown;
            for (std::size_t i = 0; i < region->ChildCount(); ++i) {
                const auto renderer = std::dynamic_pointer_cast<testing::FakeRenderer>(region->ChildAt(i));
                // With several visible renderers in a region the last child wins; with none the
                // region is written as "-".
                if (renderer && renderer->IsVisible()) shown = renderer;
            }
            text += " | " + (shown ? shown->Label() : std::string("-"));
            // The start time is added only when the renderer was given one, as the videos are in
            // the expected texts below.
            if (shown && shown->Parameters().StartDateTime)
                text += " from " + LumExtensions::ToLumTimeString(*shown->Parameters().StartDateTime);
        }
        return text;
    }

    // Monotonic time at a moment of the day as a day without changes has it.
    platform::SteadyTime SteadyAt(platform::LocalTime moment) const { return steadyAtStart + (moment - At(9, 59, 50)); }

    // Plays the day to what would be 14:30 without changes, taking a sample every 37 s of monotonic
    // time, with the clock changes at their moments.
    Day PlayDay(const std::vector<ClockChange>& changes) {
        Begin();
        Day day;
        auto change = changes.begin();
        // The sample distance of 37 s shares no factor with the region loops of 22, 27, 30 and 60
        // s, so samples drift through the loops instead of hitting the same item each time.
        for (auto sample = At(10, 0, 0, 500); sample < At(14, 30, 0); sample += 37s) {
            // At most one change is applied per sample, so the list has to be in time order with
            // changes more than 37 s apart. A second one in the same interval would come only with
            // the next sample, too late.
            if (change != changes.end() && change->at <= sample) {
                // Monotonic time is taken to the exact moment of the change first, so the step
                // happens between two samples and the machine has until the next one to react.
                dispatcher.AdvanceTo(SteadyAt(change->at));
                auto& clock = dispatcher.VirtualClock();
                clock.SetUtcNow(clock.UtcNow() + change->wall);
                // The offset is read at the new UTC and then shifted, so a zone change adds to the
                // offset already in force.
                clock.SetUtcOffset(clock.UtcOffsetAt(clock.UtcNow()) + change->zone);
                ++change;
            }
            dispatcher.AdvanceTo(SteadyAt(sample));
            dispatcher.RunUntilIdle();
            // The key is the device's idea of server time, not the planned sample moment; after
            // the zone change the two differ by an hour.
            day.samples.emplace(LumExtensions::ServerNow(), Screen(*root));
        }
        // Remaining work is let finish before the trace is read, so that loads still under way are
        // in the list.
        Settle();
        day.loads = trace->Matching(" load ");
        return day;
    }

    // The screen of the day at each of the moments, in their order.
    Samples ScreensAt(const Samples& moments) {
        // The moments arrive sorted from the multimap, so time only has to run forwards. Equal
        // moments are kept as separate entries, which keeps the two sample sets the same size.
        Begin();
        Samples screens;
        for (const auto& [moment, ignored] : moments) {
            RunUntil(moment);
            screens.emplace(moment, Screen(*root));
        }
        return screens;
    }

    // Every proof-of-play row in the order it was opened, open ones too.
    static std::vector<LumContentPlayBackReport> AllRows() {
        std::vector<LumContentPlayBackReport> rows;
        for (const SqlRow& row : SQLiteHelper::GetRecords(
                 "SELECT rowid, startTimeOfCampaign, endTimeOfCampaign FROM LumContentPlayBackReport ORDER BY rowid")) {
            const RowReader read(row);
            LumContentPlayBackReport report;
            report.startTimeOfCampaign = read.Long(0);
            // The end may be missing, which marks a row that is still open; callers must test it
            // before reading it.
            report.endTimeOfCampaign = read.KeptLong(1);
            rows.push_back(report);
        }
        return rows;
    }

    platform::UtcTime serverUtcAtStart{};
    platform::SteadyTime steadyAtStart{};
    std::shared_ptr<LayoutScheduleMachine> machine;
    std::shared_ptr<WallClockGuard> guard;
    int renewals = 0;
};

TEST_F(WallClockStepsTest, ADayWithClockStepsAndAZoneChangeShowsWhatAPlainDayShowsAtEachMomentOfServerTime) {
    const std::vector<ClockChange> changes{
        {At(10, 20, 3, 300), -milliseconds{1h}},
        {At(10, 50, 7, 700), milliseconds{1h}},
        {At(11, 39, 58, 900), -milliseconds{2min}},
        {At(12, 30, 0, 200), 0ms, 1h},
    };
    std::vector<std::int64_t> changeMoments;
    for (const ClockChange& change : changes) changeMoments.push_back(LumUtility::GetUnixTimeStamp(change.at, true));

    const Day stepped = PlayDay(changes);
    // Rows are read before the run is finished, while those of the last layout are still open.
    // They are copied here because the table is emptied for the second run.
    const std::vector<LumContentPlayBackReport> rows = AllRows();
    EXPECT_EQ(logs->Count("The wall clock stepped by -3600000 ms"), 1u);
    EXPECT_EQ(logs->Count("The wall clock stepped by 3600000 ms"), 1u);
    EXPECT_EQ(logs->Count("The wall clock stepped by -120000 ms"), 1u);
    EXPECT_EQ(logs->Count("The device's zone moved its local time by 3600 s"), 1u);
    // Three wall steps give three questions; the zone change does not touch UTC and causes none.
    EXPECT_EQ(renewals, 3) << "the server is asked again after each step of the wall clock";
    ASSERT_FALSE(stepped.samples.empty());
    EXPECT_GE(stepped.samples.rbegin()->first, At(15, 29, 0)) << "server time ran on, and the zone moved it on";
    // The last sample is the 438th, 437 * 37 = 16169 s after 10:00:00.5, so 14:29:29.5 on the
    // plain day and 15:29:29.5 with the zone's hour.
    EXPECT_LT(stepped.samples.rbegin()->first, At(15, 30, 0));

    Finish();
    // Rows and trace lines of the first run are removed so that the second list of loads holds the
    // plain day alone.
    SQLiteHelper::ExecuteCommand("DELETE FROM LumContentPlayBackReport", {});
    trace->Clear();
    const Samples plain = ScreensAt(stepped.samples);
    Settle();
    const std::vector<std::string> plainLoads = trace->Matching(" load ");

    // The loop below advances both iterators together and tests only one for its end, so equal
    // sizes have to be certain first.
    ASSERT_EQ(plain.size(), stepped.samples.size());
    for (auto s = stepped.samples.begin(), p = plain.begin(); s != stepped.samples.end(); ++s, ++p)
        EXPECT_EQ(s->second, p->second) << "at " << LumExtensions::ToLumDateTimeString(s->first);

    // Each item was loaded at its moment of the plain day, none twice and none left out, up to the
    // zone change; after it, once every region has turned over.
    const auto loadsWhere = [](const std::vector<std::string>& loads, auto keep) {
        std::vector<std::string> kept;
        std::ranges::copy_if(loads, std::back_inserter(kept), keep);
        return kept;
    };
    // Trace lines begin with a time as HH:MM:SS. At that fixed width, comparing text gives the
    // same order as comparing times.
    const auto beforeZone = [](const std::string& line) { return line.substr(0, 8) < "12:30:00"; };
    // The changed day has no loads between 12:30 and 13:30 because that hour is skipped. Two
    // further minutes are left out, well above the longest loop of 30 s in layout 7.
    const auto settledAfterZone = [](const std::string& line) { return line.substr(0, 8) >= "13:32:00"; };
    EXPECT_EQ(loadsWhere(stepped.loads, beforeZone), loadsWhere(plainLoads, beforeZone));
    EXPECT_EQ(loadsWhere(stepped.loads, settledAfterZone), loadsWhere(plainLoads, settledAfterZone));

    // Proof of play: rows in order, none ends before it starts, none spans a change of the clock, and
    // only the rows of the last layout run are open.
    ASSERT_GT(rows.size(), 10u);
    const std::int64_t lastStart = rows.back().startTimeOfCampaign;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        if (i > 0) EXPECT_GE(rows[i].startTimeOfCampaign, rows[i - 1].startTimeOfCampaign);
        if (!rows[i].endTimeOfCampaign) {
            EXPECT_EQ(rows[i].startTimeOfCampaign, lastStart);
            // An open row has no end, so the checks below, which read it, must be skipped.
            continue;
        }
        EXPECT_GE(*rows[i].endTimeOfCampaign, rows[i].startTimeOfCampaign);
        // A row may reach up to 1000 past a change on either side, which leaves time for the step
        // to be noticed; a row covering more than that on both sides would count playback across
        // the change.
        for (const std::int64_t moment : changeMoments)
            EXPECT_FALSE(rows[i].startTimeOfCampaign < moment - 1000 && *rows[i].endTimeOfCampaign > moment + 1000);
    }
}

TEST_F(WallClockStepsTest, AZoneChangeThatLandsOnTheSameItemOfAnotherTurnJoinsThatTurnLate) {
    Begin();
    RunUntil(At(10, 0, 5));
    ASSERT_EQ(Screen(*root), "layout 7 | 71 from 10:00:00 | 74");
    // 20 minutes are 40 turns of the first region (30 s): its video is due again, from 10:20:00.
    auto& clock = dispatcher.VirtualClock();
    // Local time goes from 10:00:05 to 10:20:05. In the second region 1205 s are 54 turns of 22 s
    // plus 17 s, which is 4 s into item 75, hence its start at 10:20:01.
    clock.SetUtcOffset(clock.UtcOffsetAt(clock.UtcNow()) + 20min);
    dispatcher.AdvanceBy(3s);
    // The first region shows the same item before and after, so only the start time reveals that
    // it was joined anew and not simply left running.
    EXPECT_EQ(Screen(*root), "layout 7 | 71 from 10:20:00 | 75 from 10:20:01");
}

TEST(WallClockGuardTest, TheServerIsAskedEveryThirtySecondsUntilItAnswersAndAnAnswerThatMovesServerTimeReplans) {
    testing::TestAppContext context(testing::TestAppContext::InMemory{}, {});
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher scopedDispatcher{dispatcher};
    std::vector<milliseconds> asked;
    int replans = 0;
    const auto start = dispatcher.VirtualClock().SteadyNow();
    const auto guard = std::make_shared<WallClockGuard>([&] { ++replans; }, [&] {
        // Times are noted in monotonic time since the start, because the wall clock is itself set
        // back during the test.
        asked.push_back(duration_cast<milliseconds>(dispatcher.VirtualClock().SteadyNow() - start));
        // The current question is already counted, so the first two fail and the third succeeds.
        if (asked.size() < 3) return false;
        // The first hour cancels the step of the wall clock; the extra 60000 ms are the minute by
        // which the answer moves server time.
        SettingsHelper::SaveLocalStorageValue(C::SETTING_SERVER_TIME_DIFFERENCE_OFFSET, 3600000.0 + 60000);
        return true;
    });
    guard->Start();
    dispatcher.AdvanceBy(2500ms);
    auto& clock = dispatcher.VirtualClock();
    // The step falls at 2.5 s, between two of the guard's looks at the clock, and leads to the
    // first question at 3 s.
    clock.SetUtcNow(clock.UtcNow() - 1h);
    // The run goes on to 122.5 s, so a further question at 93 s would be seen if the guard did not
    // stop after its answer.
    dispatcher.AdvanceBy(2min);
    guard->Stop();

    EXPECT_EQ(asked, (std::vector<milliseconds>{3s, 33s, 63s}));
    EXPECT_EQ(replans, 2) << "the step, then the answer that moved server time by a minute";
    EXPECT_DOUBLE_EQ(platform::ToDouble(SettingsHelper::GetLocalStorageValue(C::SETTING_SERVER_TIME_DIFFERENCE_OFFSET)),
                     3660000);
}

}  // namespace
}  // namespace lumora
