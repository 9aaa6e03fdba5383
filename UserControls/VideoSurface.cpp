#include "UserControls/VideoSurface.h"

#include <QPainter>
#include <QVideoSink>

namespace lumora {

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent), sink_(new QVideoSink(this)) {
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        frame_ = frame;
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
}

}  // namespace lumora
