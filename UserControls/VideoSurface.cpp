#include "UserControls/VideoSurface.h"

#include <QPainter>
#include <QVideoSink>
#include <mutex>

namespace lumora {

namespace {
std::atomic<std::uint64_t> receivedFrames{0};
std::atomic<std::uint64_t> droppedFrames{0};
std::mutex firstFramesMutex;
std::vector<double> firstFramePositions;
constexpr double kMicrosecondsPerMillisecond = 1000.0;
}  // namespace

VideoSurface::FrameCounts VideoSurface::ProcessFrameCounts() { return {receivedFrames.load(), droppedFrames.load()}; }

std::vector<double> VideoSurface::FirstPaintedFramePositions() {
    std::lock_guard lock(firstFramesMutex);
    return firstFramePositions;
}

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent), sink_(new QVideoSink(this)) {
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        ++receivedFrames;
        if (!framePainted_ && isVisible()) ++droppedFrames;
        frame_ = frame;
        framePainted_ = !frame.isValid();
        update();
    });
}

void VideoSurface::SetStretch(Stretch stretch) {
    stretch_ = stretch;
    update();
}

void VideoSurface::SetBoxSize(std::optional<QSizeF> size) {
    boxSize_ = size;
    update();
}

void VideoSurface::ClearFrame() {
    frame_ = QVideoFrame();
    framePainted_ = true;
    firstFramePainted_ = false;
    update();
}

QRectF VideoSurface::PictureArea() const {
    if (!boxSize_) return QRectF(rect());
    return QRectF(QPointF((width() - boxSize_->width()) / 2, (height() - boxSize_->height()) / 2), *boxSize_);
}

void VideoSurface::paintEvent(QPaintEvent*) {
    if (!frame_.isValid()) return;
    QPainter painter(this);
    QVideoFrame::PaintOptions options;
    options.aspectRatioMode = stretch_ == Stretch::Fill ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio;
    frame_.paint(&painter, PictureArea(), options);
    framePainted_ = true;
    if (!firstFramePainted_ && frame_.startTime() >= 0) {
        firstFramePainted_ = true;
        std::lock_guard lock(firstFramesMutex);
        firstFramePositions.push_back(static_cast<double>(frame_.startTime()) / kMicrosecondsPerMillisecond);
    }
}

}  // namespace lumora
