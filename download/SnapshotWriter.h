#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace lumora {

// Writes snapshots of one stored value (a file, a setting) taken on the UI thread, from pool jobs that
// may run in any order: one write at a time, and a snapshot older than the last one written is
// dropped, so the stored value always ends as the newest snapshot.
class SnapshotWriter {
public:
    using Snapshot = std::uint64_t;

    // The number of a snapshot taken now.
    Snapshot Take() { return taken_.fetch_add(1) + 1; }

    // Any thread: runs write unless a newer snapshot has been written already.
    void Write(Snapshot snapshot, const std::function<void()>& write) {
        std::lock_guard lock(mutex_);
        if (snapshot <= written_) return;
        write();
        written_ = snapshot;
    }

private:
    std::atomic<Snapshot> taken_{0};
    std::mutex mutex_;
    Snapshot written_ = 0;
};

}  // namespace lumora
