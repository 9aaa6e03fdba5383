#pragma once

#include <string>
#include <string_view>

#include "foundation/JsonRecord.h"

namespace lumora::json {

// The JSON text with every "\uXXXX" escape of a lone surrogate (a high one not followed by a low
// one, or a low one alone) turned into "\ufffd", the replacement character; the rest is unchanged.
std::string WithLoneSurrogatesReplaced(std::string_view text);

// Parses text without throwing: malformed text gives a discarded value. A string holding a lone
// surrogate escape is read with the replacement character in its place.
Json ParseOrDiscard(const std::string& text);

}  // namespace lumora::json
