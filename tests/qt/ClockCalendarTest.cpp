/*
 * Checks a clock and a calendar control in virtual time, both by the state they compute and by
 * pixels of the host window. A test sets the dispatcher's clock, shows the control through
 * FeedFixture and then advances time, so that timers fire without real waiting. The time is set
 * before the control is shown, because the first expectations read what it took up at that moment.
 */
#include <gtest/gtest.h>

#include "UserControls/CalendarControl.h"
#include "UserControls/ClockControl.h"
#include "foundation/SettingsHelper.h"
#include "qt/FeedFixture.h"
#include "qt/QtViewFixture.h"

namespace lumora::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class ClockCalendarTest : public FeedFixture {
protected:
    void SetServerTime(year_month_day day, milliseconds timeOfDay) {
        dispatcher.VirtualClock().SetLocalNow(platform::LocalTime{local_days{day}.time_since_epoch() + timeOfDay});
    }
    // Renders the host together with its child widgets, so the point is in host coordinates.
    QColor PixelAt(QPoint point) { return host.grab().toImage().pixelColor(point); }
};

TEST_F(ClockCalendarTest, TheHandsShowServerTimeAndMoveWithinASecondOfTheMinute) {
    SetServerTime(2026y / 3 / 2, 13h + 44min + 59s + 500ms);
    const auto clock = Show<ClockControl>(FeedFixture::Item(MediaContentType::WidgetClock, 601, ""));
    // The minute hand stands at 44 * 6 = 264 degrees, with the seconds left out. The hour hand
    // stands at 13 * 30 + 44 / 2 = 412 degrees and is not reduced to one turn.
    EXPECT_EQ(clock->MinuteHandAngle(), 264.0);
    EXPECT_EQ(clock->HourHandAngle(), 412.0);

    Advance(1s);
    EXPECT_EQ(clock->MinuteHandAngle(), 270.0);
    EXPECT_EQ(clock->HourHandAngle(), 412.5);
    // The minute hand points to nine: red left of the centre, none right of it.
    EXPECT_THAT(PixelAt({160 - 50, 90}), ColourNear(QColor("#e63946"), 40));
    EXPECT_THAT(PixelAt({160 + 50, 90}), ::testing::Not(ColourNear(QColor("#e63946"), 40)));

    // The test still holds the clock after its removal. At 13:47 a running clock would read 282
    // degrees, so 0 shows that the removed one no longer follows the time.
    root->ClearChildren();
    Advance(2min);
    EXPECT_EQ(clock->MinuteHandAngle(), 0.0);
}

TEST_F(ClockCalendarTest, TheStoredServerOffsetMovesTheClockAhead) {
    SetServerTime(2026y / 3 / 2, 13h + 45min);
    // The offset counts milliseconds: 3600000 is one hour and turns 13:45 into 14:45.
    SettingsHelper::SaveLocalStorageValue("ServerTimeDifferenceOffset", 3600000.0);
    const auto clock = Show<ClockControl>(FeedFixture::Item(MediaContentType::WidgetClock, 601, ""));
    EXPECT_EQ(clock->HourHandAngle(), ClockControl::HourAngleAt(14, 45));
    EXPECT_EQ(clock->MinuteHandAngle(), 270.0);
}

TEST_F(ClockCalendarTest, TodayAndThisMonthsWeekendsAreColouredAndTheCalendarTurnsAtMidnight) {
    SetServerTime(2026y / 1 / 31, 23h + 59min + 30s);
    const auto calendar = Show<CalendarControl>(FeedFixture::Item(MediaContentType::WidgetCalendar, 602, ""));

    EXPECT_EQ(calendar->Today(), 2026y / 1 / 31);
    using Look = CalendarControl::DayLook;
    // Today and the other months take precedence over the weekend: 31 January is a Saturday, 1
    // February and 28 December are Sundays.
    EXPECT_EQ(calendar->LookOf(2026y / 1 / 31), Look::Today);
    EXPECT_EQ(calendar->LookOf(2026y / 1 / 25), Look::Weekend);
    EXPECT_EQ(calendar->LookOf(2026y / 1 / 1), Look::Plain);
    EXPECT_EQ(calendar->LookOf(2026y / 2 / 1), Look::OtherMonth);
    EXPECT_EQ(calendar->LookOf(2025y / 12 / 28), Look::OtherMonth);
    const QRect today = calendar->CellOf(2026y / 1 / 31);
    ASSERT_FALSE(today.isEmpty());
    EXPECT_THAT(PixelAt(today.topLeft() + QPoint(4, 4)), ColourNear(CalendarControl::brushCalenderHeader, 30));
    EXPECT_THAT(PixelAt(calendar->CellOf(2026y / 1 / 25).topLeft() + QPoint(4, 4)),
                ColourNear(CalendarControl::OffDayCalenderDayColor, 30));

    Advance(30s);
    EXPECT_EQ(calendar->Today(), 2026y / 2 / 1);
    EXPECT_EQ(calendar->LookOf(2026y / 2 / 1), Look::Today);
    EXPECT_EQ(calendar->LookOf(2026y / 1 / 31), Look::OtherMonth);
    EXPECT_EQ(calendar->LookOf(2026y / 2 / 7), Look::Weekend);
    Advance(24h);
    EXPECT_EQ(calendar->Today(), 2026y / 2 / 2);
}

TEST_F(ClockCalendarTest, AClockSetToAnotherDayOrZoneTurnsTheCalendarWithinAMinute) {
    SetServerTime(2026y / 3 / 2, 12h);
    const auto calendar = Show<CalendarControl>(FeedFixture::Item(MediaContentType::WidgetCalendar, 603, ""));
    ASSERT_EQ(calendar->Today(), 2026y / 3 / 2);
    // The clock goes back to 23:00 on 1 March without passing midnight. Two hours more of UTC
    // offset then turn 23:01 into 01:01 on 2 March, and 23 hours after 01:02 it is 00:02 on 3
    // March.
    SetServerTime(2026y / 3 / 1, 23h);
    Advance(1min);
    EXPECT_EQ(calendar->Today(), 2026y / 3 / 1);
    dispatcher.VirtualClock().SetUtcOffset(dispatcher.VirtualClock().UtcOffsetAt({}) + 2h);
    Advance(1min);
    EXPECT_EQ(calendar->Today(), 2026y / 3 / 2);
    Advance(23h);
    EXPECT_EQ(calendar->Today(), 2026y / 3 / 3);
}

}  // namespace
}  // namespace lumora::testing
