/*
 * Frames cross three threads here: the sink's handler submits them on the delivering thread, the
 * converter's thread queues a call to TakeConvertedPicture, and the widget's thread stores the
 * picture and repaints. Stretch, box and widget size reach the converter through UpdateTarget, and
 * a picture made for an older size is scaled when painted. The counters and first-frame positions
 * are shared by the surfaces of the whole process.
 */
#include "UserControls/VideoSurface.h"

#include <QPainter>
#include <QVideoSink>
#include <atomic>
#include <mutex>

namespace lumora {

namespace {
// Atomic because the delivering, converter and widget threads all count.
std::atomic<std::uint64_t> receivedFrames{0};
std::atomic<std::uint64_t> droppedFrames{0};
std::mutex firstFramesMutex;
std::vector<double> firstFramePositions;
// The newest first frames kept: a player that runs for weeks plays videos without end.
constexpr std::size_t kKeptFirstFrames = 4096;
constexpr double kMicrosecondsPerMillisecond = 1000.0;
}  // namespace

VideoSurface::FrameCounts VideoSurface::ProcessFrameCounts() { return {receivedFrames.load(), droppedFrames.load()}; }

std::vector<double> VideoSurface::FirstPaintedFramePositions() {
    std::lock_guard lock(firstFramesMutex);
    return firstFramePositions;
}

VideoSurface::VideoSurface(QWidget* parent)
    : QWidget(parent),
      sink_(new QVideoSink(this)),
      converter_(std::make_shared<VideoFrameConverter>(
          [this] { QMetaObject::invokeMethod(this, [this] { TakeConvertedPicture(); }, Qt::QueuedConnection); },
          [] { ++droppedFrames; })) {
    // Frames are handed over on the thread that delivers them, without waiting for the UI thread.
    connect(
        sink_, &QVideoSink::videoFrameChanged, sink_,
        [converter = converter_](const QVideoFrame& frame) {
            ++receivedFrames;
            converter->Submit(frame);
        },
        Qt::DirectConnection);
    UpdateTarget();
}

VideoSurface::~VideoSurface() {
    // No new frames first, then the converter's thread is joined, since its callback uses this
    // surface. A handler still running holds its own share of the converter, which ignores frames
    // once stopped.
    disconnect(sink_, nullptr, sink_, nullptr);
    converter_->Stop();
}

void VideoSurface::SetStretch(Stretch stretch) {
    stretch_ = stretch;
    UpdateTarget();
    update();
}

void VideoSurface::SetBoxSize(std::optional<QSizeF> size) {
    boxSize_ = size;
    UpdateTarget();
    update();
}

void VideoSurface::ClearFrame() {
    converter_->Clear();
    picture_ = {};
    // Nothing is left unpainted, so the next picture does not count the old one as dropped. A call
    // already queued for the old source finds no finished picture and returns.
    framePainted_ = true;
    firstFramePainted_ = false;
    update();
}

QRectF VideoSurface::PictureArea() const {
    if (!boxSize_) return QRectF(rect());
    // A box larger than the widget starts outside it: 1000 wide in 800 gives x = -100, cut off
    // equally on both sides.
    return QRectF(QPointF((width() - boxSize_->width()) / 2, (height() - boxSize_->height()) / 2), *boxSize_);
}

Qt::AspectRatioMode VideoSurface::AspectRatioMode() const {
    return stretch_ == Stretch::Fill ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio;
}

void VideoSurface::UpdateTarget() { converter_->SetTarget(PictureArea().toRect().size(), AspectRatioMode()); }

void VideoSurface::TakeConvertedPicture() {
    auto picture = converter_->TakeFinished();
    if (!picture) return;
    if (!framePainted_ && isVisible()) ++droppedFrames;
    picture_ = std::move(*picture);
    // paintEvent returns early on a null image, so it has to count as painted here.
    framePainted_ = picture_.image.isNull();
    update();
}

void VideoSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateTarget();
}

void VideoSurface::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    converter_->SetShown(true);
}

void VideoSurface::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    converter_->SetShown(false);
}

void VideoSurface::paintEvent(QPaintEvent*) {
    if (picture_.image.isNull()) return;
    QPainter painter(this);
    painter.drawImage(VideoFrameConverter::PictureRect(picture_.frameSize, PictureArea().toRect(), AspectRatioMode()),
                      picture_.image);
    framePainted_ = true;
    // A frame without a position (-1) leaves the flag unset, so the first one that has a position
    // is recorded.
    if (!firstFramePainted_ && picture_.startTime >= 0) {
        firstFramePainted_ = true;
        std::lock_guard lock(firstFramesMutex);
        if (firstFramePositions.size() >= kKeptFirstFrames) firstFramePositions.erase(firstFramePositions.begin());
        // A start time of 2,500,000 microseconds is kept as 2500 ms.
        firstFramePositions.push_back(static_cast<double>(picture_.startTime) / kMicrosecondsPerMillisecond);
    }
}

}  // namespace lumora
