#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The texts the web renderer hands its page: the media script, the sized HTML, and the local
// addresses of the touch page.
namespace lumora::WebContentText {

// The number in its shortest decimal form with a full stop ("1920", "533.333", "0.5").
std::string ShortestDecimal(double value);

// The script that sets every video and audio element of the page to the mute state and volume.
std::string MediaScript(bool muted, double volume);

// HTML text sized for its region: the page's own area measures replaced by the region's width and
// height (each to 3 decimal places) and the default style block added. Unchanged when the text is
// empty or either size is not above 0.
std::string SizedHtml(const std::string& html, double width, double height);

// Whether a touch-page address names a page of the local folder: neither "https://" nor "http://"
// (in any case).
bool IsOfflineUrl(const std::string& address);

// The file of the local folder that a local address names: "local://" is the local folder (as
// "ms-appdata:///local/" is). None when the address leaves the local folder or names nothing in it.
std::optional<std::filesystem::path> LocalPageFile(const std::string& address, const std::filesystem::path& localFolder);

// Whether the file lies inside the folder (both made absolute and normal, links resolved).
bool IsInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace lumora::WebContentText
