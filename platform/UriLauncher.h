#pragma once

#include <string>
#include <string_view>

namespace lumora::platform::UriLauncher {

// Whether the text is a URI scheme: a letter, then letters, digits, "+", "-" or ".".
bool IsValidScheme(std::string_view scheme);

// The scheme of an absolute URI ("name:..."), when it has a valid one; empty otherwise.
std::string SchemeOf(std::string_view uri);

// Whether the desktop names a handler for the URI's scheme ("xdg-mime query default").
bool HasHandler(const std::string& uri);

// Opens the URI with the desktop's handler ("gio open", started directly, never through a shell),
// which starts the handler and returns; true when it reported success within its time.
bool Launch(const std::string& uri);

}  // namespace lumora::platform::UriLauncher
