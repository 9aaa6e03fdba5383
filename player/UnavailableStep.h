#pragma once

#include <string>

#include "foundation/LogHelper.h"

namespace lumora {

// A step whose service this build does not have yet: named in the log, then skipped.
inline void LogUnavailableStep(const char* caller, const char* step) {
    LogHelper::LogMessage(std::string(caller) + ": " + step + " is not available yet; skipped");
}

}  // namespace lumora
