/*
 * Each frame passes through two one-place slots under a single mutex: Submit fills waiting_, the
 * thread in Run empties it, converts the frame with the mutex released and puts the image in
 * finished_, where TakeFinished collects it. Both callbacks run with the mutex released, so they
 * may call back into the converter. stopping_ is never reset, so a stopped converter cannot be
 * started again.
 */
#include "UserControls/VideoFrameConverter.h"

#include <utility>

namespace lumora {

VideoFrameConverter::VideoFrameConverter(std::function<void()> ready, std::function<void()> onDropped)
    : ready_(std::move(ready)), onDropped_(std::move(onDropped)) {}

VideoFrameConverter::~VideoFrameConverter() { Stop(); }

void VideoFrameConverter::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.reset();
    }
    wake_.notify_one();
    // Waits for a conversion in progress to end. A second call finds the thread no longer joinable
    // and does nothing, so the destructor may follow an explicit Stop.
    if (thread_.joinable()) thread_.join();
}

void VideoFrameConverter::SetTarget(QSize area, Qt::AspectRatioMode mode) {
    const std::lock_guard lock(mutex_);
    area_ = area;
    mode_ = mode;
}

void VideoFrameConverter::SetShown(bool shown) {
    const std::lock_guard lock(mutex_);
    shown_ = shown;
}

void VideoFrameConverter::Submit(const QVideoFrame& frame) {
    bool dropped = false;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        // An invalid frame marks a stop and shows nothing, so replacing it is no loss.
        dropped = waiting_.has_value() && waiting_->isValid() && shown_;
        waiting_ = frame;
        // Started under the mutex, so that two delivering threads cannot both start one.
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    if (dropped) onDropped_();
    wake_.notify_one();
}

void VideoFrameConverter::Clear() {
    const std::lock_guard lock(mutex_);
    waiting_.reset();
    finished_.reset();
    // A frame being converted right now is in neither slot; the new number makes Run discard its
    // image.
    ++generation_;
}

std::optional<VideoFrameConverter::Picture> VideoFrameConverter::TakeFinished() {
    const std::lock_guard lock(mutex_);
    return std::exchange(finished_, std::nullopt);
}

QRect VideoFrameConverter::PictureRect(QSize frameSize, QRect area, Qt::AspectRatioMode mode) {
    if (mode == Qt::IgnoreAspectRatio || frameSize.isEmpty()) return area;
    // A 1920x1080 frame in an 800x600 area becomes 800x450, placed (600 - 450) / 2 = 75 below the
    // top.
    const QSize fitted = frameSize.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.x() + (area.width() - fitted.width()) / 2, area.y() + (area.height() - fitted.height()) / 2,
                 fitted.width(), fitted.height());
}

VideoFrameConverter::Picture VideoFrameConverter::Convert(const QVideoFrame& frame, QSize area,
                                                          Qt::AspectRatioMode mode) const {
    Picture picture;
    if (!frame.isValid()) return picture;
    picture.frameSize = frame.size();
    picture.startTime = frame.startTime();
    QImage image = frame.toImage();
    const QSize painted = PictureRect(picture.frameSize, QRect(QPoint(), area), mode).size();
    // With an empty area the image keeps the size of the frame.
    if (!image.isNull() && !painted.isEmpty() && image.size() != painted)
        image = image.scaled(painted, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    picture.image = std::move(image);
    return picture;
}

void VideoFrameConverter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
        if (stopping_) return;
        const QVideoFrame frame = std::move(*waiting_);
        waiting_.reset();
        const std::uint64_t generation = generation_;
        const QSize area = area_;
        const Qt::AspectRatioMode mode = mode_;
        lock.unlock();
        Picture picture = Convert(frame, area, mode);
        lock.lock();
        if (generation != generation_) continue;
        const bool replaced = finished_.has_value();
        const bool dropped = replaced && !finished_->image.isNull() && shown_;
        finished_ = std::move(picture);
        lock.unlock();
        if (dropped) onDropped_();
        // If an image was still there, its ready_ call has yet to be answered, and that one take
        // will fetch the newer image.
        if (!replaced) ready_();
        lock.lock();
    }
}

}  // namespace lumora
