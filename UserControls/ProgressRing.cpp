/*
 * Draws a white arc that a timer turns; the timer runs between the show and hide events, so a
 * hidden ring requests no repaints.
 */
#include "UserControls/ProgressRing.h"

#include <QPainter>
#include <QPen>

namespace lumora {

namespace {

constexpr int kTurnIntervalMs = 40;
// At 12 degrees every 40 ms, a full turn takes 30 steps, or 1.2 s.
constexpr int kTurnStepDegrees = 12;
constexpr int kArcDegrees = 270;

}  // namespace

ProgressRing::ProgressRing(QWidget* parent) : QWidget(parent) {
    turn_.setInterval(kTurnIntervalMs);
    connect(&turn_, &QTimer::timeout, this, [this] {
        // Painting negates the angle, so a growing value turns the arc clockwise.
        angle_ = (angle_ + kTurnStepDegrees) % 360;
        update();
    });
}

void ProgressRing::showEvent(QShowEvent*) { turn_.start(); }

void ProgressRing::hideEvent(QHideEvent*) { turn_.stop(); }

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int thickness = qMax(2, qMin(width(), height()) / 10);
    painter.setPen(QPen(Qt::white, thickness, Qt::SolidLine, Qt::RoundCap));
    // Inset by the pen's thickness so the stroke is not cut off at the edges.
    const QRect ring = rect().adjusted(thickness, thickness, -thickness, -thickness);
    // Qt counts arcs in sixteenths of a degree, anticlockwise.
    painter.drawArc(ring, -angle_ * 16, kArcDegrees * 16);
}

}  // namespace lumora
