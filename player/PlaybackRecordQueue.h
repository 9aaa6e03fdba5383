#pragma once

#include <functional>

namespace lumora {

// Runs proof-of-play jobs on the shared pool one at a time, in the order they were queued, so that
// a layout's rows are closed before the next layout's rows open. Any thread may queue. A job's
// failure is its own; the queue swallows whatever escapes a job.
class PlaybackRecordQueue {
public:
    static void Enqueue(std::function<void()> job);
    // Runs what is still queued on the calling thread (the stop, once the pool is gone).
    static void WriteQueued();
};

}  // namespace lumora
