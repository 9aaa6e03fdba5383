/*
 * Checks that a download which throws still gives its slot back. A small batch coroutine waits for
 * a slot, starts a download and finally waits for the end of them all, on a virtual clock.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "download/DownloadSlots.h"
#include "platform/ManualDispatcher.h"
#include "platform/Task.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// The exception comes after the delay, so it is thrown while the download holds its slot.
platform::Task<void> Download(platform::Duration takes, bool fails) {
    co_await platform::Delay(takes);
    if (fails) throw std::runtime_error("the disk went away");
}

// The batch's shape: a free slot before each download, then the end of all of them.
platform::Task<void> Batch(DownloadSlots& slots, std::vector<platform::Task<void>>& downloads,
                           const std::vector<bool>& failing) {
    for (const bool fails : failing) {
        co_await slots.FreeSlot();
        downloads.push_back(slots.Run(Download(100ms, fails)));
    }
    co_await slots.AllDone();
}

TEST(DownloadSlotsTest, ADownloadThatFailsFreesItsSlotSoTheBatchGoesOnAndEnds) {
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher current{dispatcher};
    // With one slot the downloads run one after another, so three take 300 ms and fit into the
    // second advanced below. The lists put a failure first, last, twice in a row and alone, so a
    // slot that stayed taken would leave the batch waiting in FreeSlot or AllDone.
    for (const std::vector<bool>& failing :
         {std::vector<bool>{true, false, false}, std::vector<bool>{false, true, true}, std::vector<bool>{true}}) {
        DownloadSlots slots(1);
        std::vector<platform::Task<void>> downloads;
        platform::Task<void> batch = Batch(slots, downloads, failing);
        dispatcher.AdvanceBy(1s);
        EXPECT_TRUE(batch.IsCompleted());
        EXPECT_EQ(downloads.size(), failing.size());
    }
}

}  // namespace
}  // namespace lumora
