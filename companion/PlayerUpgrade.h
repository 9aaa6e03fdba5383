#pragma once

#include <sys/types.h>

#include "companion/CompanionActions.h"

namespace lumora::companion {

// "GroupActionAutoUpdate": installs the package the player unpacked into "UpgradePackage" (the
// version "DownladedAppVersion" names), then stops the running player and starts the new version.
// A version that does not come up (it ends, or shows no page within a bound) at two starts in a row
// is undone: "current" names the version before again, that one is started, and the failed version
// goes. A package refused at any step is dropped, its digest refused, and the reason handed over for
// the player to report. After a version came up, the versions but it and the one before go.
ActionResult UpgradePlayer(pid_t runningPlayer);

}  // namespace lumora::companion
