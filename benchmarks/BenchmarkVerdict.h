#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumora::benchmark {

// A goal of a benchmark: the measured value should be at most the goal. A value above the goal by
// less than the margin is within the machine's noise; above that, a run with --check fails.
struct Goal {
    std::string name;
    double measured = 0;
    double atMost = 0;
    double noiseMargin = 0;
    const char* unit = "";
};

inline bool HasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
}

// Prints one verdict line per goal and a summary; the exit status of the benchmark: 1 when checking
// and a goal is missed beyond its margin, else 0.
inline int ReportVerdicts(const std::vector<Goal>& goals, bool check) {
    bool failed = false;
    for (const Goal& goal : goals) {
        const bool met = goal.measured <= goal.atMost;
        const bool beyondNoise = goal.measured > goal.atMost + goal.noiseMargin;
        failed = failed || beyondNoise;
        std::printf("goal: %s at most %.2f%s, measured %.2f%s: %s\n", goal.name.c_str(), goal.atMost, goal.unit,
                    goal.measured, goal.unit,
                    met ? "met" : beyondNoise ? "MISSED" : "missed within the noise margin");
    }
    std::printf("verdict: %s\n", failed ? "a goal is missed" : "every goal met or within the noise margin");
    return check && failed ? 1 : 0;
}

}  // namespace lumora::benchmark
