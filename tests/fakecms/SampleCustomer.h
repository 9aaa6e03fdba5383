#pragma once

#include <chrono>
#include <string>

#include "fakecms/CustomerCatalog.h"
#include "fakecms/DeviceEndpoints.h"
#include "fakecms/FakeCmsServer.h"

namespace lumora::fakecms {

// The bytes of a media file shipped in "tests/fakecms/media" ("welcome.png", "menu.png",
// "background.jpg", "default-landscape.jpg", "default-portrait.jpg", "sample-video.avi",
// "brochure.pdf", "notice.docx", "slides.pptx").
// Throws std::runtime_error when it is missing.
std::string SampleMediaFile(const std::string& name);
// Later sample media come from folder first, where it holds a file of the name (the demo's own media).
void PreferSampleMediaFrom(const std::string& folder);

// The MD5 digest of the bytes as 32 lower-case hex digits.
std::string Md5Hex(const std::string& bytes);

// A small customer for days days from firstDay: layout 11 "Lobby" (a background image, an image and
// a video in one region, a clock, a calendar and the weather beside it) plays from 00:00:00 to
// 12:00:00, layout 12 "Menu" (an image followed by a stream, a web page, a PDF, a Word and a
// PowerPoint document, each in a region of its own, with the news feed, the tweets and the page posts
// of the outside services over its right side) from 12:00:00 to 23:59:59. Media are served under
// baseUrl + "/media/" + content id, the stream under baseUrl + "/media/live.avi".
CustomerCatalog SampleCustomer(const std::string& baseUrl, std::chrono::year_month_day firstDay, int days = 2);

// How long each layout plays in turn in the alternating schedule.
inline constexpr std::chrono::minutes kAlternationSlot{1};

// The "result" of a schedule of slots slots of slot length each from start (local time): the lobby
// for the first slot, the menu for the next, and so on in turn.
json::Json AlternatingSampleSchedule(std::chrono::local_seconds start, int slots,
                                     std::chrono::seconds slot = kAlternationSlot);

// The sample customer's code, which resolves to the server's device's customer.
inline constexpr const char* SAMPLE_CUSTOMER_CODE = "LUMDEMO";

// The device, schedule, customer and outside-service endpoints with the sample customer from
// firstDay on and the default background images; the device endpoints for further set-up.
DeviceEndpoints ServeSampleCustomer(FakeCmsServer& server, std::chrono::year_month_day firstDay, int days = 2);
// The same with this catalog of the sample customer.
DeviceEndpoints ServeSampleCustomer(FakeCmsServer& server, CustomerCatalog catalog);

}  // namespace lumora::fakecms
