#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumora::platform {

// The ordered stop of the process. Parts that own timers, threads or queues add a step to the stage
// they belong to; Run performs every stage in order, and within a stage the steps in the order they
// were added:
//   Timers  - nothing is posted to the dispatcher any more (the command channel's thread has ended),
//             and no timer or delay fires (the dispatcher is closed)
//   Intake  - no new work is taken: transfers and channels are told to end
//   Workers - the pools and long-lived threads finish (or drop) their jobs and are joined
//   Records - what is queued for the database or the log is written
// The dispatcher itself goes with its owner after Run. UI thread.
class StopSequence {
public:
    enum class Stage { Timers, Intake, Workers, Records };

    void Add(Stage stage, std::string name, std::function<void()> step);
    // Once; a failing step is reported and the next one runs. Later calls do nothing.
    void Run();
    bool HasRun() const { return hasRun_; }

private:
    struct Step {
        Stage stage;
        std::string name;
        std::function<void()> run;
    };
    std::vector<Step> steps_;
    bool hasRun_ = false;
};

}  // namespace lumora::platform
