#pragma once

#include <string_view>

namespace lumora::platform {

// Last-resort trace to standard error, for code below the logging service and for the logging
// service's own failures.
void WriteDiagnostic(std::string_view text);

}  // namespace lumora::platform
