/*
 * Checks that a converter scales video frames to the size they are painted at and forgets results
 * that were not taken. The tests set a target, submit a frame and then poll TakeFinished while
 * events run, because Submit does not hand the picture back itself. A counter raised by the
 * converter's first callback shows how many results became ready.
 */
#include <gtest/gtest.h>

#include <QVideoFrameFormat>
#include <atomic>

#include "UserControls/VideoFrameConverter.h"
#include "qt/QtViewFixture.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

QVideoFrame FrameOf(QSize size, QColor colour) {
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < size.height(); ++y) {
        // Rows are stepped by bytesPerLine because a row may be padded beyond width * 4 bytes.
        // rgba() is 0xAARRGGBB, which a little-endian machine stores as B, G, R, A, the order of
        // the format.
        auto* line = reinterpret_cast<quint32*>(frame.bits(0) + y * frame.bytesPerLine(0));
        std::fill(line, line + size.width(), colour.rgba());
    }
    frame.unmap();
    frame.setStartTime(40000);
    return frame;
}

class VideoFrameConverterTest : public QtViewFixture {
protected:
    std::optional<VideoFrameConverter::Picture> NextPicture() {
        std::optional<VideoFrameConverter::Picture> picture;
        WaitUntil([&] { return (picture = converter.TakeFinished()).has_value(); });
        return picture;
    }

    // Declared before the converter, so it outlives the converter, whose callback increments it.
    std::atomic<int> ready{0};
    VideoFrameConverter converter{[this] { ++ready; }, [] {}};
};

TEST_F(VideoFrameConverterTest, AFrameBecomesAPictureOfTheSizeItIsPaintedAt) {
    struct Case {
        QSize frame;
        Qt::AspectRatioMode mode;
        QRect painted;
    };
    const QRect area(10, 0, 320, 180);
    // 640x480 kept in proportion is limited by the height: 180 * 4 / 3 = 240 wide, centred at 10 +
    // (320 - 240) / 2 = 50.
    for (const Case& test : {Case{{1920, 1080}, Qt::KeepAspectRatio, {10, 0, 320, 180}},
                             Case{{640, 480}, Qt::KeepAspectRatio, {50, 0, 240, 180}},
                             Case{{640, 480}, Qt::IgnoreAspectRatio, {10, 0, 320, 180}},
                             Case{{320, 180}, Qt::KeepAspectRatio, {10, 0, 320, 180}}}) {
        SCOPED_TRACE(test.frame.width());
        converter.SetTarget(area.size(), test.mode);
        converter.Submit(FrameOf(test.frame, Qt::red));
        const auto picture = NextPicture();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frameSize, test.frame);
        EXPECT_EQ(picture->startTime, 40000);
        EXPECT_EQ(VideoFrameConverter::PictureRect(picture->frameSize, area, test.mode), test.painted);
        EXPECT_EQ(picture->image.size(), test.painted.size());
        EXPECT_EQ(picture->image.pixelColor(5, 5), QColor(Qt::red));
    }
}

TEST_F(VideoFrameConverterTest, AnEmptyFrameClearsThePictureAndClearForgetsWhatWasNotTaken) {
    converter.SetTarget({64, 36}, Qt::KeepAspectRatio);
    converter.Submit(QVideoFrame());
    const auto empty = NextPicture();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->image.isNull());

    converter.Submit(FrameOf({64, 36}, Qt::blue));
    // The empty frame counted as the first result, so the blue one is the second.
    ASSERT_TRUE(WaitUntil([&] { return ready == 2; }));
    converter.Clear();
    EXPECT_FALSE(converter.TakeFinished());

    converter.Stop();
    converter.Submit(FrameOf({64, 36}, Qt::blue));
    RunEventsFor(50ms);
    EXPECT_EQ(ready, 2);
    EXPECT_FALSE(converter.TakeFinished());
}

}  // namespace
}  // namespace lumora::testing
