/*
 * Supplies the schedule and configuration that make the sample lobby play now, and decides from a
 * picture of the screen whether its welcome image is showing. The decision compares mean colours
 * of one small part, which tolerates scaling and smoothing better than a pixel comparison.
 */
#include "views/SampleLobby.h"

#include <QColor>
#include <QRect>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fakecms/DeviceEndpoints.h"
#include "fakecms/SampleCustomer.h"
#include "foundation/LumExtensions.h"
#include "platform/Clock.h"

namespace lumora::testing {

namespace {

// In pixels of the image itself: x from 130 to 189 and y from 70 to 109, 2400 pixels in all.
const QRect kWelcomePart(130, 70, 60, 40);

// The mean colour of the part of the image.
QColor MeanColour(const QImage& image, const QRect& part) {
    // The part must lie inside the image and hold at least one pixel, since the sums are divided
    // by the count. QRect's bottom and right are inclusive, hence the <= in the loops.
    long red = 0, green = 0, blue = 0, count = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
            ++count;
        }
    }
    return QColor(static_cast<int>(red / count), static_cast<int>(green / count), static_cast<int>(blue / count));
}

// Sums the differences of the three channels, from 0 for equal colours to 765 for black against
// white.
int ColourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QImage SampleImage(const std::string& name) {
    const std::string bytes = fakecms::SampleMediaFile(name);
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace

LayoutScheduleResult LobbySchedule(std::int32_t deviceId) {
    using namespace std::chrono_literals;
    // Read once so that the schedule and its layout share the same limits: at 10:30 both run from
    // 09:30 to 12:30.
    const platform::LocalTime now = platform::Clock::Current().LocalNow();
    const auto text = [](platform::LocalTime moment) {
        return LumExtensions::ToLumDateTimeString(std::chrono::floor<std::chrono::seconds>(moment));
    };
    LayoutScheduleResult schedule;
    schedule.deviceId = deviceId;
    schedule.layouts = std::vector<ScheduledLayout>{{71, "Sample week", 11, text(now - 1h), text(now + 2h), 0}};
    schedule.startDateTime = text(now - 1h);
    schedule.endDateTime = text(now + 2h);
    return schedule;
}

Config AllDayConfig() {
    Config config = fakecms::DeviceEndpoints::SampleConfig();
    // An empty list, not an absent one: no day is off.
    config.weekOffs = std::vector<std::optional<std::string>>{};
    config.panelOnTime = "00:00:00";
    config.panelOffTime = "23:59:59";
    return config;
}

bool WelcomeImageStandsOut() {
    // The limit of 40 lies above the 30 allowed in ShowsWelcomeImage, so a part with the
    // background's mean colour cannot pass for the image.
    return ColourDistance(MeanColour(SampleImage("welcome.png"), kWelcomePart),
                          MeanColour(SampleImage("background.jpg"), kWelcomePart)) > 40;
}

bool ShowsWelcomeImage(const QImage& screen) {
    const QImage welcomeImage = SampleImage("welcome.png");
    const double width = screen.width() * 0.7;
    // The layout fills the screen's width, with any bars above and below. On 1280x720 the region
    // is 896 wide and 720 high with top 0; on 1000x1000 the height is 562.5 and top is 218.75.
    const double height = screen.width() * 9.0 / 16;
    const double top = (screen.height() - height) / 2;
    const double xScale = width / welcomeImage.width();
    const double yScale = height / welcomeImage.height();
    const QRect partOfMainRegion(static_cast<int>(kWelcomePart.x() * xScale),
                                 static_cast<int>(top + kWelcomePart.y() * yScale),
                                 static_cast<int>(kWelcomePart.width() * xScale),
                                 static_cast<int>(kWelcomePart.height() * yScale));
    return ColourDistance(MeanColour(screen, partOfMainRegion), MeanColour(welcomeImage, kWelcomePart)) <= 30;
}

}  // namespace lumora::testing
