#pragma once

#include <sys/types.h>

namespace lumora::benchmark {

// The resident memory of a process and of its descendants, in MiB, read from /proc.
struct ProcessMemory {
    double processMiB = 0;
    // The web engine's processes among the descendants.
    double webEngineMiB = 0;
    // Every other descendant (the companion, the office converter).
    double otherChildrenMiB = 0;
    int threads = 0;

    // None of it (all zero) when the process is gone.
    static ProcessMemory Of(pid_t pid);
};

}  // namespace lumora::benchmark
