#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace lumora {

// One feed entry as the RSS renderer shows it; an absent value is the empty text.
struct RSSFeedsData {
    std::string Title;
    std::string Description;
    std::string ImageURI;
    // "MM/dd/yyyy hh:mm:ss tt" in the device's zone.
    std::string PublishedDate;
};

// An entry with the moment its date names, for ordering.
struct RssEntry {
    RSSFeedsData Data;
    std::optional<platform::LocalTime> Published;
};

namespace RssFeedReader {

// Every element "item" without a namespace, in document order. Throws std::runtime_error for text
// that is no well-formed XML and for a document that declares entities (they are never expanded).
// An entry that cannot be built is logged ("RssItemList.Add") and skipped.
std::vector<RssEntry> ReadItems(const std::string& xml);

// The first count entries, newest first; undated entries last, feed order among equal dates.
std::vector<RSSFeedsData> NewestFirst(const std::vector<RssEntry>& entries, std::size_t count);

// An RFC 822 date ("Tue, 10 Jun 2003 04:00:00 GMT", numeric or named zones, seconds optional) or an
// ISO 8601 one, in the device's zone; a text without a zone is taken as local. None when it does not parse.
std::optional<platform::LocalTime> ParsePublicationDate(const std::string& text);

// "MM/dd/yyyy hh:mm:ss tt" (12-hour clock, "AM" or "PM"), whatever the process locale.
std::string PublicationDateText(platform::LocalTime moment);

}  // namespace RssFeedReader
}  // namespace lumora
