/*
 * Reduces a media address to its file name by cutting off the outer blanks, then the query or
 * fragment, then the folders.
 */
#include "foundation/MediaFileName.h"

namespace lumora::LumUtility {

std::string MediaFileName(std::string_view mediaUrl) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const std::size_t first = mediaUrl.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const std::string_view url = mediaUrl.substr(first, mediaUrl.find_last_not_of(blanks) - first + 1);
    // Cut before the slash search, so "a/b.mp4?x=/c" gives "b.mp4" and not "c".
    const std::string_view path = url.substr(0, url.find_first_of("?#"));
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace lumora::LumUtility
