/*
 * Checks the Qt container views by what they paint: stacking, clipping, backgrounds, opacity and
 * offsets are read back as pixels of the host window. Each test builds a small tree of coloured
 * views under a black root, so a wrong layer or position shows up as a wrong colour. Pictures may
 * appear after a delay and are therefore waited for, while the effects of plain setters are
 * checked at once.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include "foundation/LumConstants.h"
#include "qt/QtViewFixture.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

constexpr ArgbColor kBlack{255, 0, 0, 0};
constexpr ArgbColor kRed{255, 255, 0, 0};
constexpr ArgbColor kGreen{255, 0, 255, 0};
constexpr ArgbColor kBlue{255, 0, 0, 255};
constexpr ArgbColor kWhite{255, 255, 255, 255};

class QtContainerViewTest : public QtViewFixture {
protected:
    QtContainerViewTest() { root->SetBackgroundColor(kBlack); }

    QColor HostPixel(int x, int y) { return PixelOf(&host, {x, y}); }

    // Without a rectangle the child keeps following its parent's size and so covers it completely.
    static std::shared_ptr<IContainerView> AddColoured(IContainerView& parent, ArgbColor colour,
                                                       std::optional<ViewRect> rect = std::nullopt) {
        auto child = parent.AddContainer();
        child->SetBackgroundColor(colour);
        if (rect) child->SetRect(*rect);
        return child;
    }
};

// The sample points are written as the region's origin plus a point inside it. At (10, 10) just
// the red child lies there, since the green one starts at (50, 25); at (60, 30) both do, and the
// later green one wins.
TEST_F(QtContainerViewTest, LaterChildrenLieAboveEarlierOnesAndAllAreClippedToTheirContainer) {
    auto region = AddColoured(*root, kBlue, ViewRect{40, 20, 100, 50});
    const auto below = AddColoured(*region, kRed);
    const auto above = AddColoured(*region, kGreen, ViewRect{50, 25, 100, 100});

    ASSERT_EQ(region->ChildCount(), 2u);
    EXPECT_EQ(region->ChildAt(0), below);
    EXPECT_EQ(region->ChildAt(1), above);
    // An index past the end gives null rather than an error.
    EXPECT_EQ(region->ChildAt(2), nullptr);
    EXPECT_THAT(HostPixel(40 + 10, 20 + 10), ColourNear(QColor(Qt::red), 0));
    EXPECT_THAT(HostPixel(40 + 60, 20 + 30), ColourNear(QColor(Qt::green), 0));
    // The green child reaches beyond its region on the right and below: the outside stays black.
    EXPECT_THAT(HostPixel(40 + 100 + 5, 20 + 30), ColourNear(QColor(Qt::black), 0));
    EXPECT_THAT(HostPixel(40 + 60, 20 + 50 + 5), ColourNear(QColor(Qt::black), 0));

    region->RemoveChild(*below);
    ASSERT_EQ(region->ChildCount(), 1u);
    EXPECT_EQ(region->ChildAt(0), above);
    EXPECT_THAT(HostPixel(40 + 10, 20 + 10), ColourNear(QColor(Qt::blue), 0));

    // A removed view keeps its last values and changes nothing any more.
    below->SetRect({0, 0, 10, 10});
    below->SetVisible(false);
    // The size it had from following its 100 by 50 region stays, although its parent is gone.
    EXPECT_EQ(below->Rect(), (ViewRect{0, 0, 100, 50}));
    EXPECT_TRUE(below->IsVisible());
    // Adding to a removed view still returns a usable view, so callers need no null check, but
    // that view is not counted as a child.
    EXPECT_EQ(below->AddContainer()->ChildCount(), 0u);
    EXPECT_EQ(below->ChildCount(), 0u);
}

TEST_F(QtContainerViewTest, AViewWithoutARectangleFollowsItsParentsSize) {
    const auto region = root->AddContainer();
    EXPECT_EQ(region->Rect(), (ViewRect{0, 0, 320, 180}));
    // One resize of the host must pass down two levels, through the root to the region.
    host.resize(200, 100);
    EXPECT_EQ(root->Rect(), (ViewRect{0, 0, 200, 100}));
    EXPECT_EQ(region->Rect(), (ViewRect{0, 0, 200, 100}));
}

TEST_F(QtContainerViewTest, BackgroundImageIsStretchedAboveTheColourAndBadImagesShowOnlyTheColour) {
    const auto region = AddColoured(*root, kBlue, ViewRect{0, 0, 160, 90});
    region->SetBackgroundImage(ViewImage{.EncodedBytes = {}, .AssetUrl = LumConstants::NO_BG_PIC_URL}, 1.0);
    EXPECT_TRUE(WaitUntil([&] { return HostPixel(150, 80) == QColor(0x20, 0x20, 0x20); }));

    const std::string yellow = PngOf(Qt::yellow, 4, 2);
    // Half-opaque yellow over blue: (255, 255, 0) and (0, 0, 255) meet at about 128 in each
    // channel.
    region->SetBackgroundImage(ViewImage{{yellow.begin(), yellow.end()}, {}}, 0.5);
    EXPECT_TRUE(WaitUntil([&] { return HostPixel(150, 80) != QColor(0x20, 0x20, 0x20); }));
    EXPECT_THAT(HostPixel(150, 80), ColourNear(QColor(128, 128, 127), 2));
    // The second point near the opposite corner shows that the 4 by 2 picture is stretched over
    // the whole region.
    EXPECT_THAT(HostPixel(2, 2), ColourNear(QColor(128, 128, 127), 2));

    region->SetBackgroundImage(ViewImage{{'n', 'o', 't'}, {}}, 1.0);
    EXPECT_TRUE(WaitUntil([&] { return HostPixel(150, 80) == QColor(Qt::blue); }));
    region->SetBackgroundImage(ViewImage{{}, "ms-appx:///Assets/NoSuchPicture.png"}, 1.0);
    // The region is blue already, so waiting for blue would succeed at once; running events for a
    // while gives a wrongly shown picture time to appear.
    RunEventsFor(100ms);
    EXPECT_EQ(HostPixel(150, 80), QColor(Qt::blue));

    // Without a colour the region is transparent and the root's black shows through.
    region->SetBackgroundColor(std::nullopt);
    EXPECT_EQ(HostPixel(150, 80), QColor(Qt::black));
}

// A 200 x 100 picture whose left quarter is red, in a square: stretched, the red covers the left
// quarter of the square; covering with its aspect kept, the red is cut off.
TEST_F(QtContainerViewTest, UniformToFillKeepsTheAspectAndCutsTheOverflowEquallyOnBothSides) {
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::green);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 50; ++x) picture.setPixel(x, y, QColor(Qt::red).rgb());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const std::vector<unsigned char> bytes(png.begin(), png.end());
    const auto region = AddColoured(*root, kBlue, ViewRect{0, 0, 100, 100});

    // Stretching halves the width, so the 50 red columns end at x = 25: 10 is red and 30 is green.
    region->SetBackgroundImage(ViewImage{bytes, {}, ImageStretch::Fill}, 1.0);
    EXPECT_TRUE(WaitUntil([&] { return HostPixel(10, 50) == QColor(Qt::red); }));
    EXPECT_EQ(HostPixel(30, 50), QColor(Qt::green));

    // The height fits already, so the picture keeps its size and 100 of its 200 columns must go.
    // Cutting 50 on each side removes exactly the red ones, and x = 1 shows column 51. A cut on
    // the right alone would leave red here.
    region->SetBackgroundImage(ViewImage{bytes, {}, ImageStretch::UniformToFill}, 1.0);
    EXPECT_TRUE(WaitUntil([&] { return HostPixel(10, 50) == QColor(Qt::green); }));
    EXPECT_EQ(HostPixel(1, 50), QColor(Qt::green));
    EXPECT_EQ(HostPixel(98, 98), QColor(Qt::green));
}

TEST_F(QtContainerViewTest, OpacityMultipliesThroughNestedViewsAndOffsetMovesWithoutChangingTheRect) {
    const auto region = AddColoured(*root, kBlack, ViewRect{0, 0, 100, 100});
    const auto child = AddColoured(*region, kWhite, ViewRect{0, 0, 50, 50});

    child->SetOpacity(0.5);
    EXPECT_DOUBLE_EQ(child->Opacity(), 0.5);
    EXPECT_THAT(HostPixel(10, 10), ColourNear(QColor(128, 128, 128), 2));
    // The two halves multiply: white over black at 0.5 is about 128, at 0.25 about 64.
    region->SetOpacity(0.5);
    EXPECT_THAT(HostPixel(10, 10), ColourNear(QColor(64, 64, 64), 2));
    region->SetOpacity(1.0);
    child->SetOpacity(1.0);
    EXPECT_EQ(HostPixel(10, 10), QColor(Qt::white));

    // The child is now painted from (30, 40) to (80, 90), so the two white points lie near its
    // opposite corners, while its old place at (10, 10) is black again.
    child->SetOffset(30, 40);
    EXPECT_EQ(child->Rect(), (ViewRect{0, 0, 50, 50}));
    EXPECT_EQ(HostPixel(10, 10), QColor(Qt::black));
    EXPECT_EQ(HostPixel(35, 45), QColor(Qt::white));
    EXPECT_EQ(HostPixel(75, 85), QColor(Qt::white));

    child->SetVisible(false);
    EXPECT_FALSE(child->IsVisible());
    EXPECT_EQ(HostPixel(35, 45), QColor(Qt::black));
}

}  // namespace
}  // namespace lumora::testing
