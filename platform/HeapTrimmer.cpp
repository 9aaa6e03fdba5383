/*
 * Caps glibc's arenas through mallopt and submits malloc_trim to the shared pool from a repeating
 * timer, so the timer's own thread does not do the trimming.
 */
#include "platform/HeapTrimmer.h"

#include <malloc.h>

#include <cstdlib>

#include "platform/ThreadPool.h"

namespace lumora::platform {

void HeapTrimmer::LimitArenas(int arenas) {
    // A cap set in the environment stays.
    if (std::getenv("MALLOC_ARENA_MAX") == nullptr) ::mallopt(M_ARENA_MAX, arenas);
}

HeapTrimmer::HeapTrimmer(std::chrono::seconds interval) {
    timer_.SetInterval(interval);
    timer_.Tick = [] { ThreadPool::Shared().Submit([] { ::malloc_trim(0); }); };
    timer_.Start();
}

}  // namespace lumora::platform
