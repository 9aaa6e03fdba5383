/*
 * Looks up and edits HTTP headers kept as an ordered list of pairs, in which a name may occur more
 * than once. Each operation finds its pairs through SameName.
 */
#include "server/HeaderLists.h"

#include <algorithm>
#include <cctype>

namespace lumora::server {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool HasHeader(const HttpHelper::HeaderList& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& pair) { return SameName(pair.first, name); });
}

std::string HeaderValue(const HttpHelper::HeaderList& headers, std::string_view name) {
    const auto found =
        std::find_if(headers.begin(), headers.end(), [&](const auto& pair) { return SameName(pair.first, name); });
    // A header with an empty value gives the same result as a missing one; HasHeader tells them
    // apart.
    return found == headers.end() ? std::string() : found->second;
}

void SetHeader(HttpHelper::HeaderList& headers, const std::string& name, const std::string& value) {
    bool replaced = false;
    for (auto it = headers.begin(); it != headers.end();) {
        if (!SameName(it->first, name)) {
            ++it;
        } else if (!replaced) {
            // Only the value changes; the pair keeps its place and the spelling of its name.
            it->second = value;
            replaced = true;
            ++it;
        } else {
            // erase returns the next pair, so there is no step forward here. Setting "A" to 9 in
            // A:1, B:2, a:3 gives A:9, B:2.
            it = headers.erase(it);
        }
    }
    if (!replaced) headers.emplace_back(name, value);
}

}  // namespace lumora::server
