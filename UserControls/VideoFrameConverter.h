#pragma once

#include <QImage>
#include <QSize>
#include <QVideoFrame>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace lumora {

// Turns video frames into images of the size they are painted at, on a thread of its own that starts
// with the first frame (a surface that never plays has none). It holds
// one frame waiting and one image finished at most: a newer frame replaces the one still waiting, a
// newer image the one not yet taken, so it never falls behind the stream. Submit and the settings
// may be called from any thread.
class VideoFrameConverter {
public:
    // A converted frame; a null image stands for an empty frame (the source stopped).
    struct Picture {
        QImage image;
        // The size of the frame, which the image fits into the painted area.
        QSize frameSize;
        // The frame's stream position in microseconds, -1 when it has none.
        qint64 startTime = -1;
    };

    // ready runs on the converter's thread whenever an image is finished and the one before it has
    // been taken; onDropped whenever a frame is replaced before it could be painted.
    VideoFrameConverter(std::function<void()> ready, std::function<void()> onDropped);
    ~VideoFrameConverter();
    VideoFrameConverter(const VideoFrameConverter&) = delete;
    VideoFrameConverter& operator=(const VideoFrameConverter&) = delete;

    // The area frames are fitted (keeping their aspect ratio) or stretched into.
    void SetTarget(QSize area, Qt::AspectRatioMode mode);
    // Whether a frame replaced now counts as dropped (it would have been seen).
    void SetShown(bool shown);
    // Ignored once stopped.
    void Submit(const QVideoFrame& frame);
    // Forgets the frame waiting and the image not yet taken (a new source starts).
    void Clear();
    // The latest finished picture, once.
    std::optional<Picture> TakeFinished();
    // Ends the thread; ready does not run after it returns.
    void Stop();

    // Where a frame of frameSize is painted inside area.
    static QRect PictureRect(QSize frameSize, QRect area, Qt::AspectRatioMode mode);

private:
    void Run();
    Picture Convert(const QVideoFrame& frame, QSize area, Qt::AspectRatioMode mode) const;

    std::function<void()> ready_;
    std::function<void()> onDropped_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<QVideoFrame> waiting_;
    std::optional<Picture> finished_;
    // A new source or a stop while a frame was being converted: its image is not wanted.
    std::uint64_t generation_ = 0;
    QSize area_;
    Qt::AspectRatioMode mode_ = Qt::KeepAspectRatio;
    bool shown_ = false;
    bool stopping_ = false;
    // Last, so that it ends before what it uses goes.
    std::thread thread_;
};

}  // namespace lumora
