#pragma once

#include <map>
#include <string>

#include "companion/CompanionActions.h"
#include "companion/ContentCopy.h"

namespace lumora::companion {

// The actions on the player's process, its task schedule, third-party-app content and windows:
// "GroupActionRestart", "GroupActionCreateTaskSchedule", "GroupActionDeleteTaskSchedule",
// "GroupActionDeleteAndUpdateContentFromLocal", "GroupActionOnlyUpdateContentFromLocal" and
// "GroupActionAltTab".
void AddShellActions(std::map<std::string, CompanionActions::Action>& actions);

// Copies the unpacked third-party-app package ("TPAContentSourcePath", inside "TPAPackagesZip") into
// the app's content folder ("TPAContentDestinationPath", inside "TPAContent"), both of the local
// folder; a path outside its folder is refused with a log line.
ActionResult CopyTPAContent(CopyMode mode);

}  // namespace lumora::companion
