#pragma once

#include <string>

namespace lumora::server {

// The status as the log texts name it ("Ok", "Unauthorized", "NotFound", ...); empty for 0 (no
// answer); the decimal number for a status without a name.
std::string HttpStatusText(int statusCode);

}  // namespace lumora::server
