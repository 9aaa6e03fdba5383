/*
 * Checks that a fade effect blends a widget correctly over what lies behind it and reuses its
 * rendering while the widget stays unchanged. The tests change the opacity, the colours or the
 * position, repaint the host and compare a pixel with the expected blend over black. A paint
 * counter in the test widget reveals whether the view was rendered again.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "player/qt/FadeEffect.h"
#include "qt/QtViewFixture.h"

namespace lumora::testing {
namespace {

// Fills itself with its colour and counts how often it was painted.
class ColourWidget final : public QWidget {
public:
    ColourWidget(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

    void SetColour(QColor colour) {
        colour_ = colour;
        update();
    }
    int Paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints_;
        QPainter(this).fillRect(rect(), colour_);
    }

private:
    QColor colour_;
    int paints_ = 0;
};

// A red view at half opacity over black, with a green child in its corner.
class FadeEffectTest : public QtViewFixture {
protected:
    FadeEffectTest() {
        root->SetBackgroundColor(ArgbColor{255, 0, 0, 0});
        view->setGeometry(0, 0, 320, 180);
        child->setGeometry(0, 0, 20, 20);
        view->setGraphicsEffect(effect);
        effect->SetOpacity(0.5);
        view->show();
        // The view is a sibling of the root container, so it has to be on top for the black root
        // to be its background.
        view->raise();
    }

    // The host as it is painted on screen after the pending updates.
    QColor ShownPixel(QPoint point) {
        host.repaint();
        return PixelOf(&host, point);
    }

    // The order matters: the view is the parent of both the child and the effect, so it must be
    // initialised first. Qt's parents delete all three.
    ColourWidget* view = new ColourWidget(Qt::red, &host);
    ColourWidget* child = new ColourWidget(Qt::green, view);
    FadeEffect* effect = new FadeEffect(view);
};

TEST_F(FadeEffectTest, TheStepsOfAFadeBlendOneRenderingOfAStillView) {
    EXPECT_THAT(ShownPixel({160, 90}), ColourNear(QColor(128, 0, 0), 8));
    // Read after the first repaint, which has to paint the view once. The later opacities only
    // scale that rendering, for example 255 * 0.6 = 153 for red.
    const int paints = view->Paints();
    for (const double opacity : {0.6, 0.7, 0.8, 0.9}) {
        effect->SetOpacity(opacity);
        EXPECT_THAT(ShownPixel({160, 90}), ColourNear(QColor(static_cast<int>(255 * opacity), 0, 0), 8));
    }
    EXPECT_EQ(view->Paints(), paints);
}

TEST_F(FadeEffectTest, AViewThatChangesOrMovesDuringAFadeIsRenderedAgain) {
    ASSERT_THAT(ShownPixel({160, 90}), ColourNear(QColor(128, 0, 0), 8));

    view->SetColour(Qt::blue);
    effect->SetOpacity(0.6);
    EXPECT_THAT(ShownPixel({160, 90}), ColourNear(QColor(0, 0, 153), 8));

    // Just the child changes here, yet the effect has to notice it, since its rendering covers the
    // child too.
    child->SetColour(Qt::white);
    EXPECT_THAT(ShownPixel({10, 10}), ColourNear(QColor(153, 153, 153), 8));

    view->move(40, 0);
    // After the move the view begins at x = 40. Point 20 is uncovered and black, and point 50 is
    // the view's own x = 10, inside the white child.
    EXPECT_THAT(ShownPixel({20, 90}), ColourNear(QColor(Qt::black), 8));
    EXPECT_THAT(ShownPixel({50, 10}), ColourNear(QColor(153, 153, 153), 8));
}

TEST_F(FadeEffectTest, AFullyTransparentViewIsNotDrawnAndAnOpaqueOneIsDrawnAsItIs) {
    effect->SetOpacity(0.0);
    EXPECT_THAT(ShownPixel({160, 90}), ColourNear(QColor(Qt::black), 8));
    effect->SetOpacity(1.0);
    EXPECT_THAT(ShownPixel({160, 90}), ColourNear(QColor(Qt::red), 8));
    view->SetColour(Qt::blue);
    EXPECT_THAT(ShownPixel({160, 90}), ColourNear(QColor(Qt::blue), 8));
}

}  // namespace
}  // namespace lumora::testing
