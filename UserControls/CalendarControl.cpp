/*
 * Paints one month as a fixed grid of six weeks and keeps it on the server's current day.
 * ShowToday hands the day to MonthView, which derives the grid, the colours and the cell positions
 * from that one date. Painting and the CellOf query share FirstCell, LogicalCell and Transform, so
 * a reported cell matches the painted one. The stretch flag is only stored by ApplyParameters and
 * reaches the view in Loaded, so parameters have to be applied before that.
 */
#include "UserControls/CalendarControl.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <array>

#include "foundation/LumExtensions.h"

namespace lumora {

namespace {

using namespace std::chrono;

constexpr int kColumns = 7;
constexpr int kWeeks = 6;
// The calendar's own size; it is scaled to the region.
constexpr double kWidth = 350;
constexpr double kHeight = 320;
constexpr double kHeaderHeight = 50;
constexpr double kWeekdayHeight = 30;
constexpr std::array<const char*, 12> kMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kDayNames{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

// Goes back from the 1st to the Sunday on or before it, as c_encoding() counts from Sunday = 0. 1
// May 2024 is a Wednesday (3), so the grid starts on 28 April. At most 6 leading days and 31 days
// of the month need 37 cells, so the 42 cells always hold the whole month.
sys_days FirstCell(year_month_day today) {
    const sys_days first{today.year() / today.month() / 1};
    return first - days{weekday{first}.c_encoding()};
}

}  // namespace

const QColor CalendarControl::brushCalenderHeader{"#e63946"};
const QColor CalendarControl::OffDayCalenderDayColor{"#a8dadc"};

// The painted month.
class MonthView final : public QWidget {
public:
    MonthView() { setObjectName("grd_content"); }

    void SetToday(year_month_day today) {
        // ShowToday runs at least once a minute, so an unchanged day must not cause a repaint.
        if (today == today_) return;
        today_ = today;
        update();
    }
    void SetStretched(bool stretched) {
        stretched_ = stretched;
        update();
    }
    year_month_day Today() const { return today_; }

    // The order of the tests decides: today wins over the weekend colour, and a Saturday of a
    // neighbouring month counts as OtherMonth, not Weekend.
    CalendarControl::DayLook LookOf(year_month_day day) const {
        if (day == today_) return CalendarControl::DayLook::Today;
        if (day.month() != today_.month()) return CalendarControl::DayLook::OtherMonth;
        const unsigned weekdayIndex = weekday{sys_days{day}}.c_encoding();
        // Only the month is compared with today's, not the year.
        return weekdayIndex == 0 || weekdayIndex == 6 ? CalendarControl::DayLook::Weekend
                                                      : CalendarControl::DayLook::Plain;
    }

    // The distance in days from the first cell is the cell's index; outside 0 to 41 the result is
    // an empty rectangle. Rounding goes outward to whole pixels, so the rectangles of neighbouring
    // cells can overlap slightly when scaled.
    QRect CellOf(year_month_day day) const {
        const auto index = (sys_days{day} - FirstCell(today_)).count();
        if (index < 0 || index >= kColumns * kWeeks) return {};
        return Transform().mapRect(LogicalCell(static_cast<int>(index))).toAlignedRect();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(Transform());
        painter.fillRect(QRectF(0, 0, kWidth, kHeight), QColor("#f1faee"));
        QFont font = painter.font();
        font.setPixelSize(22);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor("#1d3557"));
        painter.drawText(QRectF(0, 0, kWidth, kHeaderHeight), Qt::AlignCenter,
                         QString("%1 %2").arg(kMonthNames[static_cast<unsigned>(today_.month()) - 1])
                             .arg(static_cast<int>(today_.year())));
        font.setPixelSize(14);
        // The painter keeps its own copy of the font, so a change to the local one counts only
        // after setFont.
        painter.setFont(font);
        for (int column = 0; column < kColumns; ++column) {
            painter.drawText(QRectF(column * kWidth / kColumns, kHeaderHeight, kWidth / kColumns, kWeekdayHeight),
                             Qt::AlignCenter, kDayNames[static_cast<std::size_t>(column)]);
        }
        font.setBold(false);
        painter.setFont(font);
        const sys_days first = FirstCell(today_);
        for (int index = 0; index < kColumns * kWeeks; ++index) {
            const year_month_day day{first + days{index}};
            const QRectF cell = LogicalCell(index);
            const auto look = LookOf(day);
            QColor text("#1d3557");
            if (look == CalendarControl::DayLook::Today) {
                // The inset of 2 units on each side leaves a gap of 4 between neighbouring filled
                // cells.
                painter.fillRect(cell.adjusted(2, 2, -2, -2), CalendarControl::brushCalenderHeader);
                text = Qt::white;
            } else if (look == CalendarControl::DayLook::Weekend) {
                painter.fillRect(cell.adjusted(2, 2, -2, -2), CalendarControl::OffDayCalenderDayColor);
                text = Qt::black;
            } else if (look == CalendarControl::DayLook::OtherMonth) {
                text = QColor("#9aa5b1");
            }
            painter.setPen(text);
            painter.drawText(cell, Qt::AlignCenter, QString::number(static_cast<unsigned>(day.day())));
        }
    }

private:
    static QRectF LogicalCell(int index) {
        const double cellWidth = kWidth / kColumns;
        const double cellHeight = (kHeight - kHeaderHeight - kWeekdayHeight) / kWeeks;
        // The integer division has to come before the multiplication, as it yields the row. Cells
        // are 50 by 40 units: index 10 is column 3, row 1, at x = 150 and y = 80 + 40 = 120.
        return {index % kColumns * cellWidth, kHeaderHeight + kWeekdayHeight + index / kColumns * cellHeight,
                cellWidth, cellHeight};
    }

    // Fill: stretched to the widget; Uniform: the largest size in proportion, centred.
    QTransform Transform() const {
        const double scaleX = width() / kWidth;
        const double scaleY = height() / kHeight;
        if (stretched_) return QTransform::fromScale(scaleX, scaleY);
        const double scale = std::min(scaleX, scaleY);
        QTransform transform;
        // Translating before scaling keeps the margin in widget pixels. A widget of 700 by 320
        // gives the scale min(2, 1) = 1 and a left margin of 175.
        transform.translate((width() - kWidth * scale) / 2, (height() - kHeight * scale) / 2);
        transform.scale(scale, scale);
        return transform;
    }

    // Starts as month 0, for which paintEvent has no month name, so a real day must be set before
    // the first paint; the control's constructor does that.
    year_month_day today_{};
    bool stretched_ = false;
};

CalendarControl::CalendarControl() : ItemRenderer(new MonthView) { ShowToday(); }

// The cast holds because the constructor gives the base a MonthView. Callers test the result for
// null.
MonthView* CalendarControl::View() const { return static_cast<MonthView*>(Widget()); }

void CalendarControl::ApplyParameters(const RendererParameters& parameters) {
    isStretched_ = parameters.Content.IsStretched;
}

// Without a view this is the zero date, for which ok() is false.
year_month_day CalendarControl::Today() const { return View() ? View()->Today() : year_month_day{}; }

CalendarControl::DayLook CalendarControl::LookOf(year_month_day day) const {
    return View() ? View()->LookOf(day) : DayLook::Plain;
}

QRect CalendarControl::CellOf(year_month_day day) const { return View() ? View()->CellOf(day) : QRect(); }

void CalendarControl::ShowToday() {
    if (!View()) return;
    const auto now = LumExtensions::ServerNow();
    const auto today = floor<days>(now);
    // The day count is carried over unchanged, so no time zone conversion takes place here.
    View()->SetToday(year_month_day{sys_days{today.time_since_epoch()}});
    // Made once and then reused: ShowToday is also the timer's own callback, and a new timer here
    // would destroy the one whose Tick is running.
    if (!midnight_) {
        midnight_ = std::make_unique<platform::DispatcherTimer>();
        midnight_->Tick = [this] { ShowToday(); };
    }
    // Looked at again each minute too, so that a clock set to another day or zone shows within one.
    midnight_->SetInterval(std::min<milliseconds>(duration_cast<milliseconds>(today + days{1} - now), minutes{1}));
    // Armed anew on each run with the shorter of a minute and the time to midnight: 30 seconds at
    // 23:59:30, one minute at noon.
    midnight_->Start();
}

void CalendarControl::Loaded() {
    if (View()) View()->SetStretched(isStretched_);
}

// The callback holds a bare this, so the timer must not outlive the control.
void CalendarControl::Unloaded() { midnight_.reset(); }

}  // namespace lumora
