#pragma once

#include <string>

namespace lumora::LumUtility {

// The address of the first image of the HTML (the src of its first img tag), or empty text.
std::string FetchImgsFromSource(const std::string& html);

// Feed HTML as plain text: character references decoded, white space between tags dropped, each
// br tag a line break (CR LF), every other tag removed.
std::string HtmlToPlainText(const std::string& html);

}  // namespace lumora::LumUtility
