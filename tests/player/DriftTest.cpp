/*
 * Runs a layout through a virtual day of late timer ticks and checks that the delays do not add
 * up. Build prepares the regions, the loop fires each tick at a random delay, and RemovalsById
 * turns the trace into the moments at which each item left the screen. Those are compared with a
 * plan that is computed from the durations alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <sstream>

#include "player/LayoutHelper.h"
#include "player/PlaybackFixture.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// Three regions step 50, 70 and 110 s items for a virtual day; every tick fires 0-150 ms late.
class DriftTest : public testing::PlaybackFixture {
protected:
    static MediaContent Item(std::int32_t id, std::int32_t seconds) {
        MediaContent item;
        item.ContentId = id;
        item.ContentType = MediaContentType::Image;
        item.ContentDuration = seconds;
        item.ContentText = std::to_string(id) + ".png";
        return item;
    }

    static PlayerRegion Region(std::int32_t id, std::vector<std::int32_t> durations) {
        PlayerRegion region;
        region.RegionId = id;
        region.LeftPosition = (id - 1) * 33;
        region.Width = 33;
        region.Height = 100;
        std::vector<MediaContent> items;
        // Ids are the region times ten plus the position, so region 2 holds 20, 21 and 22. The
        // test rebuilds them the same way to find an item's removals.
        for (std::size_t i = 0; i < durations.size(); ++i)
            items.push_back(Item(id * 10 + static_cast<std::int32_t>(i), durations[i]));
        region.Content = items;
        return region;
    }

    void Build(std::vector<PlayerRegion> regions) {
        SetNow(At(11, 59, 59, 500));
        PlayerLayout layout;
        layout.LayoutId = 7;
        layout.AspectRatio = "16:9";
        layout.Regions = regions;
        ScheduledLayout entry;
        entry.layoutId = 7;
        entry.startDateTime = "2024-03-15 12:00:00";
        // Two days, so that the layout's own end stays well clear of the 24 hours being measured.
        entry.endDateTime = "2024-03-17 12:00:00";
        auto task = LayoutHelper::GetScreenRegionsAsync(root, layout, entry, false);
        dispatcher.RunUntilIdle();
        auto grid = task.Result();
        ASSERT_TRUE(grid);
        grid->SetVisible(true);
        // Drops what was traced while building, so that the removals counted later belong to the
        // run itself.
        trace->Clear();
    }

    // The trace's "remove ID" moments per content id, days unwrapped from the clock's start.
    std::map<std::int32_t, std::vector<platform::LocalTime>> RemovalsById() const {
        std::map<std::int32_t, std::vector<platform::LocalTime>> removals;
        std::chrono::milliseconds previous{0}, dayOffset{0};
        const auto midnight = At(0, 0, 0);
        for (const auto& line : trace->Lines()) {
            int hour = 0, minute = 0, second = 0, millisecond = 0;
            char separator = 0;
            std::istringstream in(line);
            in >> hour >> separator >> minute >> separator >> second >> separator >> millisecond;
            const std::chrono::milliseconds clock = std::chrono::hours{hour} + std::chrono::minutes{minute} +
                                                    std::chrono::seconds{second} + std::chrono::milliseconds{millisecond};
            // The lines carry a time of day without a date. A time smaller than the one before
            // means midnight has passed: 00:01:00 after 23:59:10 adds 24 h. This needs the lines
            // in time order and less than a day apart.
            if (clock < previous) dayOffset += 24h;
            previous = clock;
            std::string event;
            std::int32_t id = 0;
            if (in >> event >> id && event == "remove") removals[id].push_back(midnight + dayOffset + clock);
        }
        return removals;
    }
};

TEST_F(DriftTest, ADayOfLateTicksKeepsEverySwitchOnItsPlannedMoment) {
    const std::vector<std::vector<std::int32_t>> durations{{50, 70, 110}, {70, 110, 50}, {110, 50, 70}};
    Build({Region(1, durations[0]), Region(2, durations[1]), Region(3, durations[2])});
    const auto start = At(12, 0, 0);
    const auto end = start + 24h;

    // The fixed seed gives the same delays in every run, so a failure can be repeated.
    std::mt19937 random{20240315};
    std::uniform_int_distribution<int> lateness{0, 150};
    for (;;) {
        // Starts beyond the end, so the loop also stops when no timer has a tick left within the
        // day.
        platform::LocalTime next = end + 1s;
        for (const auto& timer : LayoutHelper::RegionTimers()) next = std::min(next, timer->TickDateTime);
        if (next > end) break;
        RunUntil(next - 1ms);
        // The clock stands 1 ms before the tick, so the stall lands 0 to 150 ms after it. Other
        // ticks that fall due during the stall are late as well, but by no more than that.
        dispatcher.StallFor(1ms + std::chrono::milliseconds{lateness(random)});
        dispatcher.RunUntilIdle();
    }
    // The extra second leaves room for the removal that follows the last switch.
    RunUntil(end + 1s);

    // The previous item leaves 20 ms after the next one is shown.
    const auto exitDelay = 20ms;
    auto removals = RemovalsById();
    for (std::size_t r = 0; r < durations.size(); ++r) {
        SCOPED_TRACE("region " + std::to_string(r + 1));
        auto planned = start;
        std::vector<std::size_t> switches(durations[r].size(), 0);
        // For region 1 the plan is 12:00:50 for item 10, 12:02:00 for 11, 12:03:50 for 12, then
        // 12:04:40 for 10 again. A day holds 375 rounds of 230 s and 2 more switches, 1127 in all;
        // a mean delay of 75 ms would add up to about 84 s if each switch were timed from the
        // last.
        for (std::size_t k = 0;; ++k) {
            const auto index = k % durations[r].size();
            planned += std::chrono::seconds{durations[r][index]};
            if (planned > end) break;
            const auto id = static_cast<std::int32_t>((r + 1) * 10 + index);
            const auto& times = removals[id];
            ASSERT_LT(switches[index], times.size()) << "switch " << k << " is missing";
            // Takes the item's removals one after another, so the k-th switch is compared with its
            // own planned moment and not with the nearest one.
            const auto late = times[switches[index]++] - exitDelay - planned;
            ASSERT_GE(late, 0ms) << "switch " << k;
            ASSERT_LE(late, 150ms) << "switch " << k;
        }
        for (std::size_t index = 0; index < switches.size(); ++index) {
            const auto id = static_cast<std::int32_t>((r + 1) * 10 + index);
            EXPECT_EQ(removals[id].size(), switches[index]) << "no extra switch";
        }
        // The loop above ends with the first moment past the day, for region 1 start + 86480 s,
        // and the timer has to be set to exactly that despite the late ticks.
        EXPECT_EQ(LayoutHelper::RegionTimers()[r]->TickDateTime, planned) << "the next switch is still on plan";
    }
}

}  // namespace
}  // namespace lumora
