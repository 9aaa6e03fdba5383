#pragma once

#include <string>
#include <string_view>

namespace lumora::LumUtility {

// The name a media file is stored and looked for under: the last "/" segment of its address, with
// surrounding blanks, the query ("?") and the fragment ("#") left off.
std::string MediaFileName(std::string_view mediaUrl);

}  // namespace lumora::LumUtility
