#pragma once

#include <string_view>

namespace lumora::companion {

// One line of the companion's diagnostic log: "companion: " and the text, escaped as the player's
// log escapes a logged value, so that a setting, a path, a failure or a tool's output cannot start
// a line of its own.
void CompanionLog(std::string_view text);

}  // namespace lumora::companion
