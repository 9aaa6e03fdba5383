#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/CompanionLauncher.h"

namespace lumora::companion {

enum class ActionResult {
    Done = 0,
    UnknownGroup = 2,
    NotAvailable = platform::CompanionLauncher::kActionNotAvailableExitCode,
    Failed = 4
};

// The companion's answer to each group id the player starts it with.
class CompanionActions {
public:
    using Action = std::function<ActionResult()>;

    CompanionActions();

    // Runs the group's action; a group without an action in this build fails with a log line.
    ActionResult Run(const std::string& groupId) const;

private:
    std::map<std::string, Action> actions_;
};

}  // namespace lumora::companion
