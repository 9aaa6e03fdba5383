#pragma once

#include <string>

namespace lumora::server {

// The text as an absolute request address, blanks escaped as a URI parser escapes them. Throws
// std::invalid_argument when it is no absolute URI (no scheme, a port above 65535, ...).
std::string AbsoluteAddress(const std::string& text);

// The path of an address, without host, query and fragment ("" when it has none).
std::string AddressPath(const std::string& address);

// The text percent-escaped for a query value (every byte but letters, digits and "-._~").
std::string QueryEscaped(const std::string& text);

}  // namespace lumora::server
