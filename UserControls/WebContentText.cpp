/*
 * Builds the texts and file paths the web renderer needs, in free functions that keep no state
 * between calls. One number format serves both the media script and the HTML sizing. A local
 * address becomes a file only after the folder check, which compares resolved paths and not their
 * text.
 */
#include "UserControls/WebContentText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace lumora::WebContentText {

namespace {

// Replaced only where the HTML text holds exactly these characters; a page that words or spaces
// its measures differently keeps its own.
constexpr const char* kAreaWidth = "var areaWidth = window.innerWidth - 20";
constexpr const char* kAreaHeight = "var areaHeight = window.innerHeight - 20";
constexpr const char* kLocalScheme = "local://";
constexpr const char* kLocalFolderAddress = "ms-appdata:///local/";

const std::string& StyleBlock() {
    static const std::string block = std::string("<style> body {  font-family: ") + '"' + "Times New Roman" + '"' +
                                     ", Times, serif; font-size:40px;padding: 0;margin: 0;}</style>";
    return block;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. "<head>" is replaced by a text that itself
    // begins with "<head>", so searching from the same place again would never end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower is undefined for negative char values, hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

double RoundedTo3Places(double value) { return std::round(value * 1000.0) / 1000.0; }

}  // namespace

std::string ShortestDecimal(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (error != std::errc()) return "0";
    return std::string(buffer.data(), end);
}

std::string MediaScript(bool muted, double volume) {
    const std::string lineBreak = "\r\n" + std::string(16, ' ');
    const std::string mute = muted ? "true" : "false";
    const std::string level = ShortestDecimal(volume);
    return lineBreak + "var videos = document.querySelectorAll('video')," + lineBreak +
           "audios = document.querySelectorAll('audio');" + lineBreak +
           "[].forEach.call(videos, function(video) { video.muted = " + mute + ";  video.volume = " + level +
           "; });" + lineBreak + "[].forEach.call(audios, function(audio) { audio.muted = " + mute +
           ";  audio.volume = " + level + "; }); ";
}

std::string SizedHtml(const std::string& html, double width, double height) {
    const double areaWidth = RoundedTo3Places(width);
    const double areaHeight = RoundedTo3Places(height);
    // Written as negations so that NaN is turned away too. The test sees the rounded sizes: a
    // width of 0.0004 has become 0 and leaves the text unchanged.
    if (html.empty() || !(areaWidth > 0) || !(areaHeight > 0)) return html;
    std::string text = html;
    ReplaceAll(text, kAreaWidth, "var areaWidth = " + ShortestDecimal(areaWidth));
    ReplaceAll(text, kAreaHeight, "var areaHeight = " + ShortestDecimal(areaHeight));
    if (text.find("<head>") != std::string::npos) {
        // The block comes first in the head, so the page's own later rules of equal weight
        // override it.
        ReplaceAll(text, "<head>", "<head>" + StyleBlock());
    } else if (text.find("<body") != std::string::npos) {
        text = "<head>" + StyleBlock() + "</head>" + text;
    } else {
        text = StyleBlock() + text;
    }
    return text;
}

bool IsOfflineUrl(const std::string& address) {
    return !StartsWithIgnoringCase(address, "https://") && !StartsWithIgnoringCase(address, "http://");
}

bool IsInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code error;
    // Also works for a file that does not exist: the existing part of the path is resolved and the
    // rest is only normalised.
    const auto inner = std::filesystem::weakly_canonical(file, error);
    if (error) return false;
    const auto outer = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    // Compares whole path elements, so "/data/local2" is not inside "/data/local". The outer path
    // must be used up and the inner one must have an element left, so the folder itself does not
    // count.
    const auto [outerEnd, innerAt] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outerEnd == outer.end() && innerAt != inner.end();
}

std::optional<std::filesystem::path> LocalPageFile(const std::string& address, const std::filesystem::path& localFolder) {
    std::string text = address;
    ReplaceAll(text, kLocalScheme, kLocalFolderAddress);
    if (!text.starts_with(kLocalFolderAddress)) return std::nullopt;
    std::string relative = text.substr(std::string(kLocalFolderAddress).size());
    relative = relative.substr(0, relative.find_first_of("?#"));
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // Joining a path that starts with a slash would discard the local folder, so it is refused,
    // after backslashes have been turned into slashes.
    if (relative.empty() || relative.front() == '/') return std::nullopt;
    const auto file = localFolder / relative;
    if (!IsInsideFolder(file, localFolder)) return std::nullopt;
    return file;
}

}  // namespace lumora::WebContentText
