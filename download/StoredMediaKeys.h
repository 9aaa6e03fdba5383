#pragma once

#include <string>
#include <vector>

#include "platform/Configuration.h"

namespace lumora::StoredMediaKeys {

// The configuration keys that encrypt the stored media: without them nothing is downloaded or played.
inline constexpr const char* kKeyName = "ENCRYPTION_PWD";
inline constexpr const char* kSaltName = "ENCRYPTION_SALT";

// One line per key that is missing or cannot be used, saying what will not work; empty when both can.
std::vector<std::string> Problems(const platform::Configuration& configuration);

// The problems of the current context's configuration, joined into one reason; empty when there are none.
std::string CurrentProblem();

// Logs each problem of the current context's configuration once, at start-up.
void LogProblems();

}  // namespace lumora::StoredMediaKeys
