/*
 * Builds the sample customer that the fake server plays out: contents with their file bytes, two
 * layouts made of regions, and a schedule that switches between them. The small helpers fill in
 * records with fixed sample values, and SampleCustomer assembles them into one catalog, storing
 * the served bytes along the way. ServeSampleCustomer hands that catalog to the endpoints and
 * registers the sample customer code. The preferred media folder is process-wide state that is
 * consulted whenever a file is read, so it has to be set before a catalog is built.
 */
#include "fakecms/SampleCustomer.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "fakecms/CustomerEndpoints.h"
#include "fakecms/DeviceEndpoints.h"
#include "fakecms/OutsideServiceEndpoints.h"
#include "fakecms/ReportEndpoints.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LumExtensions.h"

namespace lumora::fakecms {

namespace {

// Held in memory instead of in the media folder. It loads nothing else, and its sizes in vw and vh
// scale with whatever region shows the page.
constexpr const char* kOffersPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Offers</title></head>"
    "<body style=\"margin:0;height:100vh;display:flex;flex-direction:column;justify-content:center;"
    "align-items:center;background:linear-gradient(#f1faee,#a8dadc);font-family:sans-serif;color:#1d3557\">"
    "<h1 style=\"font-size:9vw;margin:0 0 4vh\">Today's offers</h1>"
    "<p style=\"font-size:4.5vw;line-height:1.6;text-align:center;margin:0\">Spa day for two: 20 % off<br>"
    "Dinner, bed &amp; breakfast from 149<br>Late check-out until 14:00</p></body></html>";

// Whatever is not a video, PDF, DOC or PPT is taken for an image, and its extension becomes the
// subtype: "IMAGE" with "png" gives "image/png". The extension must therefore come without its
// dot.
std::string MediaType(const std::string& contentType, const std::string& extension) {
    if (contentType == "VIDEO") return "video/x-msvideo";
    if (contentType == "PDF") return "application/pdf";
    if (contentType == "DOC") return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    if (contentType == "PPT") return "application/vnd.openxmlformats-officedocument.presentationml.presentation";
    return "image/" + extension;
}

// Fills only what contents of every type share. The fields that depend on the type, such as url,
// rssUrl or the media fields, stay unset for the caller to add.
LayoutContentResult Description(std::int32_t id, std::int32_t version, const std::string& type,
                                const std::string& name) {
    LayoutContentResult content;
    content.contentId = id;
    content.contentVersion = version;
    content.contentType = type;
    content.name = name;
    content.defaultDurationInSeconds = 10;
    content.access = "PRIVATE";
    return content;
}

// A media description whose file is served under baseUrl + "/media/" + its content id.
LayoutContentResult MediaDescription(std::int32_t id, std::int32_t version, const std::string& type,
                                     const std::string& name, const std::string& file, const std::string& dimension,
                                     const std::string& baseUrl, CustomerCatalog& catalog) {
    // The file is read once, so that the size, the MD5 digest and the served bytes all describe
    // the same data.
    const std::string bytes = SampleMediaFile(file);
    LayoutContentResult content = Description(id, version, type, name);
    // extension() gives ".png", and substr(1) drops the dot. A name without an extension would
    // make substr throw std::out_of_range.
    content.fileExtension = std::filesystem::path(file).extension().string().substr(1);
    content.mediaUrl = baseUrl + "/media/" + std::to_string(id);
    // The documents pass an empty dimension, which leaves the field unset instead of storing an
    // empty text.
    if (!dimension.empty()) content.mediaDimension = dimension;
    content.mediaSize = static_cast<std::int64_t>(bytes.size());
    content.mediaHex = Md5Hex(bytes);
    // The key is the id as text, because the media endpoint looks up the last path segment as it
    // was requested. The version is not part of the key, so two descriptions with one id would
    // share the later file.
    catalog.media[std::to_string(id)] = ServedFile{bytes, MediaType(type, *content.fileExtension)};
    return content;
}

// The four leading numbers are easily swapped: Item(101, 3, 1, 10) is content 101 in version 3,
// first in its playlist, for 10 seconds. The version has to be kept equal to the one given in the
// content's description.
GlobalRegionContentPlaylistContent Item(std::int32_t contentId, std::int32_t version, std::int32_t order,
                                        std::int32_t seconds, std::optional<std::string> widgetType = std::nullopt) {
    GlobalRegionContentPlaylistContent item;
    item.contentId = contentId;
    item.contentVersionId = version;
    item.order = order;
    item.durationInSeconds = seconds;
    item.transparencyInPercentage = 0;
    item.entryAnimationId = 6;
    item.exitAnimationId = 3;
    item.displayMode = "STRETCH-TO-FIT";
    item.widgetType = std::move(widgetType);
    return item;
}

// Position and size are percentages of the layout. Top and height come last, after the playlist,
// so that a region of full height can leave them out.
Region MakeRegion(std::int32_t id, const std::string& name, double left, double width, std::int32_t zIndex,
                  std::vector<GlobalRegionContentPlaylistContent> playlist, double top = 0, double height = 100) {
    Region region;
    region.layoutRegionId = id;
    region.layoutRegionName = name;
    region.regionTransparencyInPercentage = 0;
    region.isAudioEnabled = false;
    region.zIndex = zIndex;
    region.topLeftCoordinateXInPercentage = left;
    region.topLeftCoordinateYInPercentage = top;
    region.widthInPercentage = width;
    region.heightInPercentage = height;
    region.globalRegionContentPlaylistContents = std::move(playlist);
    return region;
}

// The total duration is a fixed 30 seconds and is not summed from the playlists, so changing an
// item's seconds does not change it.
LayoutResult MakeLayout(std::int32_t id, const std::string& name, std::vector<Region> regions) {
    LayoutResult layout;
    layout.layoutId = id;
    layout.layoutType = "NORMAL";
    layout.layoutName = name;
    layout.backgroundColor = "#FF1D3557";
    layout.transparencyInPercentage = 0;
    layout.isAudioEnabled = false;
    layout.audios = std::vector<Audio>{};
    layout.state = "PUBLISHED";
    layout.aspectRatio = AspectRatio{1, "16:9", 1, 1920, 1080};
    layout.totalDurationOfCampaignInSeconds = 30;
    layout.regions = std::move(regions);
    return layout;
}

// Pads with zeros to a fixed width, so 5 March 2024 becomes "2024-03-05".
std::string DateText(std::chrono::year_month_day day) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text.data();
}

// Date and time are joined by one space, as in "2024-03-05 12:00:00". Every entry carries the same
// schedule id and name; only the layout and the times differ.
ScheduledLayout Entry(std::int32_t layoutId, const std::string& date, const std::string& start,
                      const std::string& end) {
    return ScheduledLayout{71, "Sample week", layoutId, date + " " + start, date + " " + end, 0};
}

}  // namespace

namespace {

// A static inside a function exists from its first use on, whatever the order in which other
// statics are set up. It is returned by reference so that the setter can assign to it, and an
// empty path means that no folder is preferred.
std::filesystem::path& PreferredMediaFolder() {
    static std::filesystem::path folder;
    return folder;
}

}  // namespace

// Affects only files read afterwards; bytes already copied into a catalog stay as they are. An
// empty text switches the preference off again.
void PreferSampleMediaFrom(const std::string& folder) { PreferredMediaFolder() = folder; }

// EVP_Digest does the whole calculation in one call and reports success as 1. It sets length to 16
// for MD5, although the buffer has room for the largest digest.
std::string Md5Hex(const std::string& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    std::string hex;
    // Each byte becomes exactly two digits, so 0x0a is written as "0a"; without the padding the
    // text could be shorter than 32 digits. The third char of the buffer holds the terminating
    // zero.
    for (unsigned int i = 0; i < length; ++i) {
        std::array<char, 3> pair{};
        std::snprintf(pair.data(), pair.size(), "%02x", digest[i]);
        hex += pair.data();
    }
    return hex;
}

std::string SampleMediaFile(const std::string& name) {
    const std::filesystem::path preferred = PreferredMediaFolder() / name;
    // The test for an empty folder matters: an empty path joined with the name is a relative path,
    // which would pick up a file of that name from the working directory. A name that the
    // preferred folder lacks falls back to the shipped media, file by file.
    const std::filesystem::path file = !PreferredMediaFolder().empty() && std::filesystem::is_regular_file(preferred)
                                           ? preferred
                                           : std::filesystem::path(LUMORA_SAMPLE_MEDIA_DIR) / name;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("Missing sample media file " + file.string());
    std::ostringstream bytes;
    // An empty file copies nothing and yields an empty string, not an error.
    bytes << stream.rdbuf();
    return bytes.str();
}

// Expects days to be at least 1. With days = 2 from 2024-03-15 the schedule has four entries and
// ends at 2024-03-16 23:59:59.
CustomerCatalog SampleCustomer(const std::string& baseUrl, std::chrono::year_month_day firstDay, int days) {
    CustomerCatalog catalog;
    // The order counts, because later lines reach into this list by index. Each MediaDescription
    // call also puts its file into catalog.media.
    std::vector<LayoutContentResult> contents{
        MediaDescription(101, 3, "IMAGE", "Welcome", "welcome.png", "320x180", baseUrl, catalog),
        MediaDescription(102, 1, "VIDEO", "Lobby loop", "sample-video.avi", "160x90", baseUrl, catalog),
        Description(103, 1, "WIDGET", "Clock"),
        MediaDescription(104, 2, "IMAGE", "Menu of the day", "menu.png", "320x180", baseUrl, catalog),
        Description(105, 1, "URL", "Offers page"),
        MediaDescription(106, 1, "IMAGE", "Lobby background", "background.jpg", "320x180", baseUrl, catalog),
    };
    contents[4].url = baseUrl + "/media/offers.html";
    // The loop variable is a copy because the elements of an initializer list are const and could
    // not be given the feed fields in place.
    for (LayoutContentResult feed : {Description(107, 1, "RSS", "News"), Description(108, 1, "TWITTER", "Tweets"),
                                     Description(109, 1, "FACEBOOK", "Page posts"), Description(110, 1, "WIDGET", "Calendar"),
                                     Description(111, 1, "WIDGET", "Weather")}) {
        feed.numberOfItems = 5;
        feed.autoScrollDurationInSeconds = 8;
        contents.push_back(feed);
    }
    // The six contents above take indexes 0 to 5, so the feeds start at 6: RSS 107, then Twitter
    // 108 at 7 and Facebook 109 at 8. A content inserted before them would shift these numbers.
    contents[6].rssUrl = baseUrl + "/feeds/news.xml";
    contents[7].twitterHandle = "lumora";
    contents[8].facebookPageId = "@lumora";
    catalog.media["offers.html"] = ServedFile{kOffersPage, "text/html; charset=utf-8"};
    // The stream is described by its URL alone, without size, digest or extension. The bytes
    // behind that URL are those of the sample video.
    LayoutContentResult stream = Description(112, 1, "STREAM_URL", "Live stream");
    stream.streamUrl = baseUrl + "/media/live.avi";
    contents.push_back(stream);
    catalog.media["live.avi"] = ServedFile{SampleMediaFile("sample-video.avi"), "video/x-msvideo"};
    contents.push_back(MediaDescription(113, 1, "PDF", "Lobby brochure", "brochure.pdf", "", baseUrl, catalog));
    // back() is the brochure only until the next push_back, so this has to stay directly below its
    // line.
    contents.back().autoScrollDurationInSeconds = 5;
    contents.push_back(MediaDescription(114, 1, "DOC", "Lift notice", "notice.docx", "", baseUrl, catalog));
    contents.push_back(MediaDescription(115, 1, "PPT", "Welcome slides", "slides.pptx", "", baseUrl, catalog));
    // The catalog receives copies, so a change made to contents below this loop would not reach
    // it.
    for (const LayoutContentResult& content : contents) catalog.contents[content.contentId] = content;

    // The main region takes the left 70 percent and three regions of a third of the height each
    // fill the other 30. The main playlist runs 10 + 10 = 20 seconds, as long as each item beside
    // it.
    LayoutResult lobby =
        MakeLayout(11, "Lobby",
                   {MakeRegion(1101, "Main", 0, 70, 1, {Item(101, 3, 1, 10), Item(102, 1, 2, 10)}),
                    MakeRegion(1102, "Side", 70, 30, 2, {Item(103, 1, 1, 20, "CLOCK")}, 0, 100.0 / 3),
                    MakeRegion(1103, "Calendar", 70, 30, 2, {Item(110, 1, 1, 20, "CALENDAR")}, 100.0 / 3, 100.0 / 3),
                    MakeRegion(1104, "Weather", 70, 30, 2, {Item(111, 1, 1, 20, "WEATHER")}, 200.0 / 3, 100.0 / 3)});
    // Content 106 is in no playlist and is reached only through these two fields, which must match
    // its id and version.
    lobby.backgroundImageContentId = 106;
    lobby.backgroundImageContentVersionId = 1;
    // The widths are chosen to meet without gaps: 32.5 + 32.5 above and 22 + 21.5 + 21.5 below
    // both give 65, where the column of feeds begins with its 35.
    const LayoutResult menu =
        MakeLayout(12, "Menu",
                   {MakeRegion(1201, "Menu", 0, 32.5, 1, {Item(104, 2, 1, 15), Item(112, 1, 2, 15)}, 0, 50),
                    MakeRegion(1205, "Offers", 32.5, 32.5, 1, {Item(105, 1, 1, 30)}, 0, 50),
                    MakeRegion(1206, "Brochure", 0, 22, 1, {Item(113, 1, 1, 30)}, 50, 50),
                    MakeRegion(1207, "Notice", 22, 21.5, 1, {Item(114, 1, 1, 30)}, 50, 50),
                    MakeRegion(1208, "Slides", 43.5, 21.5, 1, {Item(115, 1, 1, 30)}, 50, 50),
                    MakeRegion(1202, "News", 65, 35, 2, {Item(107, 1, 1, 40)}, 0, 100.0 / 3),
                    MakeRegion(1203, "Tweets", 65, 35, 2, {Item(108, 1, 1, 40)}, 100.0 / 3, 100.0 / 3),
                    MakeRegion(1204, "Posts", 65, 35, 2, {Item(109, 1, 1, 40)}, 200.0 / 3, 100.0 / 3)});
    catalog.layouts[11] = lobby;
    catalog.layouts[12] = menu;

    LayoutScheduleResult schedule;
    schedule.deviceId = 101;
    schedule.layouts = std::vector<ScheduledLayout>{};
    // Adding days to a sys_days carries over month ends: 2024-02-28 plus two days is 2024-03-01. A
    // year_month_day has no addition of days.
    const std::chrono::sys_days first{firstDay};
    for (int day = 0; day < days; ++day) {
        const std::string date = DateText(std::chrono::year_month_day{first + std::chrono::days{day}});
        schedule.layouts->push_back(Entry(11, date, "00:00:00", "12:00:00"));
        schedule.layouts->push_back(Entry(12, date, "12:00:00", "23:59:59"));
    }
    schedule.startDateTime = DateText(firstDay) + " 00:00:00";
    // The last day is firstDay plus days - 1, since firstDay itself counts as the first.
    schedule.endDateTime = DateText(std::chrono::year_month_day{first + std::chrono::days{days - 1}}) + " 23:59:59";
    catalog.schedule = schedule;
    return catalog;
}

// Each slot is calculated from start, and one slot's end is the next one's beginning. From
// 10:00:00 with three slots of a minute, layout 11 plays until 10:01:00, layout 12 until 10:02:00
// and layout 11 again until 10:03:00. Both ids must be in the catalog that is served with this
// schedule.
json::Json AlternatingSampleSchedule(std::chrono::local_seconds start, int slots, std::chrono::seconds slot) {
    LayoutScheduleResult schedule;
    schedule.deviceId = 101;
    schedule.layouts = std::vector<ScheduledLayout>{};
    for (int index = 0; index < slots; ++index) {
        const std::string from = LumExtensions::ToLumDateTimeString(start + index * slot);
        const std::string to = LumExtensions::ToLumDateTimeString(start + (index + 1) * slot);
        schedule.layouts->push_back(ScheduledLayout{71, "Sample week", index % 2 == 0 ? 11 : 12, from, to, 0});
    }
    schedule.startDateTime = LumExtensions::ToLumDateTimeString(start);
    schedule.endDateTime = LumExtensions::ToLumDateTimeString(start + slots * slot);
    return schedule;
}

// The catalog is built with this server's own base URL, so the media links in it lead back to the
// same server.
DeviceEndpoints ServeSampleCustomer(FakeCmsServer& server, std::chrono::year_month_day firstDay, int days) {
    return ServeSampleCustomer(server, SampleCustomer(server.BaseUrl(), firstDay, days));
}

// Only the device endpoints are returned. The schedule endpoints object ends with this function,
// but its handlers share ownership of the catalog and go on answering. The caller gets no handle
// for replacing the catalog, so it must be complete when passed in.
DeviceEndpoints ServeSampleCustomer(FakeCmsServer& server, CustomerCatalog catalog) {
    DeviceEndpoints device(server);
    // The code leads to the customer id that the server's own device has, so registering with it
    // ends up at this customer.
    device.AddCustomerCode(SAMPLE_CUSTOMER_CODE, server.Device().customerId);
    ScheduleEndpoints schedule(server, std::move(catalog));
    OutsideServiceEndpoints services(server);
    CustomerEndpoints customer(server);
    ReportEndpoints reports(server);
    // The flag selects the landscape picture when true and the portrait one when false.
    customer.SetBackgroundImage(true, SampleMediaFile("default-landscape.jpg"), 1);
    customer.SetBackgroundImage(false, SampleMediaFile("default-portrait.jpg"), 1);
    return device;
}

}  // namespace lumora::fakecms
