#pragma once

#include <QImage>
#include <cstdint>

#include "foundation/Config.h"
#include "foundation/LayoutRecords.h"

namespace lumora::testing {

// The schedule of the device: the sample customer's lobby (layout 11) from an hour ago for the next
// two hours.
LayoutScheduleResult LobbySchedule(std::int32_t deviceId);

// The sample configuration with the panels on all day, every day.
Config AllDayConfig();

// Whether a screen that plays the sample customer's lobby shows the welcome image in its main region
// (the left 70 % of the letterboxed 16:9 layout): a part of the region shows what the same part of
// the image shows, which the background does not.
bool ShowsWelcomeImage(const QImage& screen);

// Whether the welcome image and the background differ enough in that part to tell them apart.
bool WelcomeImageStandsOut();

}  // namespace lumora::testing
