#pragma once

#include <string>
#include <string_view>

namespace lumora::LumUtility {

// UTF-8 text with its HTML character references decoded: the named references of HTML 4 (and
// "&apos;"), "&#NNN;" and "&#xHHH;". A reference that names nothing stays as written.
std::string HtmlDecode(std::string_view html);

}  // namespace lumora::LumUtility
