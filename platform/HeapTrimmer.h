#pragma once

#include <chrono>

#include "platform/DispatcherTimer.h"

namespace lumora::platform {

// What glibc's allocator keeps of freed memory. Every thread that allocates would otherwise get an
// arena of its own, each holding on to what it freed: the arenas are capped at start, and a timer
// hands the free pages of every arena back to the system now and then (on the pool).
class HeapTrimmer {
public:
    // Before any thread starts: at most this many arenas, unless MALLOC_ARENA_MAX sets the cap.
    static void LimitArenas(int arenas = kArenas);

    explicit HeapTrimmer(std::chrono::seconds interval = kInterval);

    static constexpr int kArenas = 2;
    static constexpr std::chrono::seconds kInterval{60};

private:
    DispatcherTimer timer_;
};

}  // namespace lumora::platform
