/*
 * Turns feed text into entries and picks the ones to show. ReadItems walks the XML as a stream,
 * gathers the children of one item at a time in ItemFields and lets BuildEntry make an RssEntry of
 * them at the item's end tag. BuildEntry has the date parsed to a LocalTime for ordering and
 * written out as text for display. NewestFirst then sorts by that moment and returns only the
 * display data. The functions keep no state between calls.
 */
#include "UserControls/RssFeedReader.h"

#include <QDateTime>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "foundation/LocalZone.h"
#include "foundation/LogHelper.h"
#include "foundation/TextCase.h"
#include "foundation/qt/LumUtilityHtml.h"

namespace lumora::RssFeedReader {

namespace {

using namespace std::chrono;

// The index plus one is the month number; three letters suffice, so "June" matches "jun".
constexpr std::array<const char*, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};

// Minutes are counted east of UTC, so zones west of it are negative.
struct NamedZone {
    const char* name;
    int minutes;
};
constexpr std::array<NamedZone, 12> kZones{{{"ut", 0},
                                            {"utc", 0},
                                            {"gmt", 0},
                                            {"z", 0},
                                            {"est", -300},
                                            {"edt", -240},
                                            {"cst", -360},
                                            {"cdt", -300},
                                            {"mst", -420},
                                            {"mdt", -360},
                                            {"pst", -480},
                                            {"pdt", -420}}};

// Accepts digits only, no sign or blank. The callers allow at most four, so value cannot overflow,
// and at least one, so empty text gives none.
std::optional<int> Digits(const std::string& text, std::size_t minWidth, std::size_t maxWidth) {
    if (text.size() < minWidth || text.size() > maxWidth) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The zone's offset from UTC in minutes; none when it names no zone.
std::optional<int> ZoneMinutes(const std::string& zone) {
    if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
        const auto hours = Digits(zone.substr(1, 2), 2, 2);
        const auto minutes = Digits(zone.substr(3, 2), 2, 2);
        if (!hours || !minutes || *minutes > 59) return std::nullopt;
        // The sign covers hours and minutes together: "-0330" gives -210, "+0530" gives 330.
        return (zone[0] == '-' ? -1 : 1) * (*hours * 60 + *minutes);
    }
    const std::string lower = AsciiLowerCase(zone);
    for (const NamedZone& named : kZones)
        if (lower == named.name) return named.minutes;
    return std::nullopt;
}

std::optional<platform::LocalTime> ParseRfc822(const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> parts;
    for (std::string word; words >> word;) parts.push_back(word);
    // The weekday is optional and is not checked against the date. What remains is day, month,
    // year and clock, with the zone as a fifth word if given.
    if (!parts.empty() && parts[0].back() == ',') parts.erase(parts.begin());
    if (parts.size() < 4 || parts.size() > 5) return std::nullopt;

    const auto day = Digits(parts[0], 1, 2);
    const std::string monthName = AsciiLowerCase(parts[1]);
    const auto monthIndex = std::find_if(kMonths.begin(), kMonths.end(),
                                         [&](const char* name) { return monthName.substr(0, 3) == name; });
    auto year = Digits(parts[2], 2, 4);
    if (!day || monthName.size() < 3 || monthIndex == kMonths.end() || !year || parts[2].size() == 3) return std::nullopt;
    // Two-digit years: 49 becomes 2049, 50 becomes 1950.
    if (parts[2].size() == 2) *year += *year < 50 ? 2000 : 1900;

    const std::string& clock = parts[3];
    const auto hours = Digits(clock.substr(0, clock.find(':')), 1, 2);
    if (!hours || clock.size() < 4 || clock.find(':') == std::string::npos) return std::nullopt;
    std::string rest = clock.substr(clock.find(':') + 1);
    const auto secondsColon = rest.find(':');
    const auto minutes = Digits(rest.substr(0, secondsColon), 2, 2);
    const auto seconds = secondsColon == std::string::npos ? std::optional<int>(0) : Digits(rest.substr(secondsColon + 1), 2, 2);
    // Second 60 is a leap second: 23:59:60 runs over into 00:00:00 of the next day when the parts
    // are added.
    if (!minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 60) return std::nullopt;

    const year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(monthIndex - kMonths.begin() + 1)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // Refuses days the month lacks, such as 31 Feb.
    if (!date.ok()) return std::nullopt;
    const auto wall = local_days{date} + std::chrono::hours{*hours} + std::chrono::minutes{*minutes} + std::chrono::seconds{*seconds};
    if (parts.size() == 4) return platform::LocalTime{duration_cast<milliseconds>(wall.time_since_epoch())};
    const auto zone = ZoneMinutes(parts[4]);
    if (!zone) return std::nullopt;
    // Going to UTC takes the offset away: 04:00 EST is 04:00 minus -300 minutes, which is 09:00
    // UTC.
    const auto utc = duration_cast<milliseconds>(wall.time_since_epoch()) - std::chrono::minutes{*zone};
    return LocalZone::ToLocal(utc);
}

// The text of the element's direct child of that name (its whole text content); none without one.
struct ItemFields {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> image;
    std::optional<std::string> img;
    std::optional<std::string> pubDate;
};

RssEntry BuildEntry(const ItemFields& fields) {
    RssEntry entry;
    // An unreadable date does not lose the entry: it stays without a moment or date text and sorts
    // last.
    if (fields.pubDate && !fields.pubDate->empty()) {
        entry.Published = ParsePublicationDate(*fields.pubDate);
        if (entry.Published) entry.Data.PublishedDate = PublicationDateText(*entry.Published);
    }
    entry.Data.Title = fields.title.value_or("");
    if (fields.description) entry.Data.Description = LumUtility::HtmlToPlainText(*fields.description);
    // An image element wins over img, and img over a picture found in the description. The raw
    // description is searched, as the plain text no longer has its tags.
    if (fields.image && !fields.image->empty()) {
        entry.Data.ImageURI = *fields.image;
    } else if (fields.img && !fields.img->empty()) {
        entry.Data.ImageURI = *fields.img;
    } else {
        entry.Data.ImageURI = LumUtility::FetchImgsFromSource(fields.description.value_or(""));
    }
    return entry;
}

}  // namespace

std::optional<platform::LocalTime> ParsePublicationDate(const std::string& text) {
    if (auto parsed = ParseRfc822(text)) return parsed;
    const QDateTime iso = QDateTime::fromString(QString::fromStdString(text).trimmed(), Qt::ISODateWithMs);
    if (!iso.isValid()) return std::nullopt;
    // The text named no zone. Reading its date and time as UTC keeps the digits, so 08:30 stays
    // 08:30 in LocalTime; converting would shift it by the zone's offset.
    if (iso.timeSpec() == Qt::LocalTime) {
        const QDateTime asUtc(iso.date(), iso.time(), Qt::UTC);
        return platform::LocalTime{milliseconds{asUtc.toMSecsSinceEpoch()}};
    }
    return LocalZone::ToLocal(milliseconds{iso.toMSecsSinceEpoch()});
}

std::string PublicationDateText(platform::LocalTime moment) {
    const auto day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<seconds>(moment - day)};
    const auto hour = clock.hours().count();
    // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
    const long twelve = hour % 12 == 0 ? 12 : hour % 12;
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%02u/%02u/%04d %02ld:%02ld:%02ld %s", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(date.year()), twelve,
                  static_cast<long>(clock.minutes().count()), static_cast<long>(clock.seconds().count()),
                  hour < 12 ? "AM" : "PM");
    return text.data();
}

std::vector<RssEntry> ReadItems(const std::string& xml) {
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::vector<RssEntry> entries;
    // The item being read and the depth of its element; children are read one level below it.
    std::optional<ItemFields> item;
    int depth = 0;
    int itemDepth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // The DTD comes before the root element, so such a feed is refused before an item is read.
        if (token == QXmlStreamReader::DTD && !reader.entityDeclarations().isEmpty()) {
            throw std::runtime_error("The feed declares entities; a feed with entity declarations is not read");
        }
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const bool plain = reader.namespaceUri().isEmpty();
            const QString name = reader.name().toString();
            // Deeper elements and those in a namespace are passed over, so a prefixed title cannot
            // replace the item's own.
            if (item && depth == itemDepth + 1 && plain) {
                std::optional<std::string>* field = name == "title"         ? &item->title
                                                    : name == "description" ? &item->description
                                                    : name == "image"       ? &item->image
                                                    : name == "img"         ? &item->img
                                                    : name == "pubDate"     ? &item->pubDate
                                                                            : nullptr;
                if (field != nullptr) {
                    // readElementText reads past the end tag, which the loop then does not see;
                    // depth is lowered here instead. Text in nested elements is included.
                    const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                    --depth;
                    // Of repeated elements the first counts, even when it is empty.
                    if (!*field) *field = text.toStdString();
                }
            } else if (!item && plain && name == "item") {
                item.emplace();
                itemDepth = depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // depth is lowered after this test, so at the item's own end tag it still equals
            // itemDepth.
            if (item && depth == itemDepth) {
                try {
                    entries.push_back(BuildEntry(*item));
                } catch (const std::exception& failure) {
                    LogHelper::ExceptionLogging(failure, "RssItemList.Add");
                }
                item.reset();
            }
            --depth;
        }
    }
    // The loop also ends on an error; entries read up to then are dropped with the throw.
    if (reader.hasError()) throw std::runtime_error("The feed is no XML document: " + reader.errorString().toStdString());
    return entries;
}

std::vector<RSSFeedsData> NewestFirst(const std::vector<RssEntry>& entries, std::size_t count) {
    // Pointers are sorted so that only the entries shown are copied; they point into entries,
    // which must stay unchanged meanwhile.
    std::vector<const RssEntry*> order;
    for (const RssEntry& entry : entries) order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(), [](const RssEntry* a, const RssEntry* b) {
        // A dated entry goes before an undated one. Two undated ones compare as equal, so the
        // stable sort leaves them in feed order.
        if (!a->Published || !b->Published) return a->Published.has_value() && !b->Published.has_value();
        return *a->Published > *b->Published;
    });
    std::vector<RSSFeedsData> shown;
    for (std::size_t i = 0; i < order.size() && i < count; ++i) shown.push_back(order[i]->Data);
    return shown;
}

}  // namespace lumora::RssFeedReader
