/*
 * Draws an analog clock and turns its hands to the server's hour and minute. The timer calls
 * SetHands every second, which works out both angles and passes them to ClockFace, and the face
 * repaints only when one of them changed. The stretch flag waits in the control from
 * ApplyParameters until Loaded hands it to the face.
 */
#include "UserControls/ClockControl.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>

#include "foundation/LumExtensions.h"

namespace lumora {

// The painted face with its two hands.
class ClockFace final : public QWidget {
public:
    ClockFace() { setObjectName("grdClock"); }

    void SetAngles(double hour, double minute) {
        // Equal hours and minutes give exactly equal doubles, so the plain comparison works and
        // the ticks within a minute cause no repaint.
        if (hour == hourHand_ && minute == minuteHand_) return;
        hourHand_ = hour;
        minuteHand_ = minute;
        update();
    }
    void SetStretched(bool stretched) {
        stretched_ = stretched;
        update();
    }
    double HourHand() const { return hourHand_; }
    double MinuteHand() const { return minuteHand_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = std::min(width(), height());
        // The origin moves to the centre first, so that the later scaling and rotations turn about
        // it.
        painter.translate(width() / 2.0, height() / 2.0);
        // The face is drawn on a 200 by 200 square, scaled to the region.
        if (stretched_)
            painter.scale(width() / 200.0, height() / 200.0);
        else
            painter.scale(side / 200.0, side / 200.0);
        painter.setPen(QPen(QColor("#1d3557"), 4));
        painter.setBrush(QColor("#f1faee"));
        painter.drawEllipse(QPointF(0, 0), 96, 96);
        for (int mark = 0; mark < 12; ++mark) {
            // Rotations add up, so each mark starts again from the saved state; mark 3 stands at
            // 90 degrees.
            painter.save();
            painter.rotate(mark * 30.0);
            painter.setPen(QPen(QColor("#1d3557"), mark % 3 == 0 ? 5 : 2));
            painter.drawLine(QPointF(0, -84), QPointF(0, -92));
            painter.restore();
        }
        DrawHand(painter, hourHand_, 50, 8, QColor("#1d3557"));
        DrawHand(painter, minuteHand_, 78, 5, QColor("#e63946"));
        painter.setBrush(QColor("#1d3557"));
        painter.setPen(Qt::NoPen);
        // Drawn last, to cover the point where the hands cross.
        painter.drawEllipse(QPointF(0, 0), 6, 6);
    }

private:
    // At angle 0 the hand points up, since y grows downwards, and positive angles turn it
    // clockwise. It reaches 10 units past the centre on the other side.
    static void DrawHand(QPainter& painter, double angle, double length, double thickness, const QColor& colour) {
        painter.save();
        painter.rotate(angle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(-thickness / 2, -length, thickness, length + 10), thickness / 2, thickness / 2);
        painter.restore();
    }

    double hourHand_ = 0;
    double minuteHand_ = 0;
    bool stretched_ = false;
};

ClockControl::ClockControl() : ItemRenderer(new ClockFace) {
    // Sets the hands before the first tick, which comes only after a second.
    SetHands();
    timer_ = std::make_unique<platform::DispatcherTimer>();
    timer_->SetInterval(std::chrono::seconds{1});
    timer_->Tick = [this] { SetHands(); };
    timer_->Start();
}

ClockFace* ClockControl::Face() const { return static_cast<ClockFace*>(Widget()); }

void ClockControl::ApplyParameters(const RendererParameters& parameters) {
    isStretched_ = parameters.Content.IsStretched;
}

double ClockControl::HourHandAngle() const { return Face() ? Face()->HourHand() : 0; }
double ClockControl::MinuteHandAngle() const { return Face() ? Face()->MinuteHand() : 0; }

void ClockControl::SetHands() {
    if (!Face()) return;
    const auto now = LumExtensions::ServerNow();
    // The time since midnight, on a 24-hour scale. At 15:20 the hour angle is 20 × 0.5 + 15 × 30 =
    // 460 degrees, which paints like 100; HourHandAngle reports the 460.
    const std::chrono::hh_mm_ss clock{now - std::chrono::floor<std::chrono::days>(now)};
    const int hour = static_cast<int>(clock.hours().count());
    const int minute = static_cast<int>(clock.minutes().count());
    Face()->SetAngles(HourAngleAt(hour, minute), MinuteAngleAt(minute));
}

void ClockControl::Loaded() {
    if (Face()) Face()->SetStretched(isStretched_);
}

// Ends the ticks, whose callback uses this.
void ClockControl::Unloaded() { timer_.reset(); }

}  // namespace lumora
