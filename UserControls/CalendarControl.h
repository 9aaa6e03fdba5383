#pragma once

#include <QColor>
#include <chrono>
#include <memory>

#include "UserControls/ItemRenderer.h"
#include "platform/DispatcherTimer.h"

namespace lumora {

class MonthView;

// The calendar widget: the month of today (server time) as six weeks from Sunday, today's day on
// "brushCalenderHeader", the weekend days of this month on "OffDayCalenderDayColor". It turns to
// the next day at midnight, server time. Stretched to its region or kept in proportion.
class CalendarControl final : public ItemRenderer {
public:
    // The two brushes by their keys.
    static const QColor brushCalenderHeader;
    static const QColor OffDayCalenderDayColor;

    enum class DayLook { Plain, OtherMonth, Weekend, Today };

    CalendarControl();

    platform::Task<void> LoadAsync() override { co_return; }

    bool IsStretched() const { return isStretched_; }
    // The day shown as today, and the look of a day cell of the month shown.
    std::chrono::year_month_day Today() const;
    DayLook LookOf(std::chrono::year_month_day day) const;
    // The cell of the day in widget coordinates; empty when the month shown has no cell for it.
    QRect CellOf(std::chrono::year_month_day day) const;

protected:
    void ApplyParameters(const RendererParameters& parameters) override;
    void Loaded() override;
    void Unloaded() override;

private:
    MonthView* View() const;
    // Shows today's month and arms the turn at the next midnight.
    void ShowToday();

    bool isStretched_ = false;
    std::unique_ptr<platform::DispatcherTimer> midnight_;
};

}  // namespace lumora
