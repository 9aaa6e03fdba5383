#pragma once

#include <QImage>
#include <QSizeF>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "UserControls/VideoFrameConverter.h"

class QVideoSink;

namespace lumora {

// The video element: receives the player's frames through its sink and paints them itself, so
// that overlays, transitions and screenshots see the picture. The picture fills the widget or a
// box of a given size centred in it, fitted (Uniform) or stretched (Fill) into that area. Frames are
// turned into pictures of that size on a converter thread; the widget paints the latest one.
class VideoSurface final : public QWidget {
    Q_OBJECT
public:
    enum class Stretch { Uniform, Fill };

    explicit VideoSurface(QWidget* parent = nullptr);
    ~VideoSurface() override;

    QVideoSink* Sink() const { return sink_; }
    void SetStretch(Stretch stretch);
    Stretch CurrentStretch() const { return stretch_; }
    // None fills the widget.
    void SetBoxSize(std::optional<QSizeF> size);
    std::optional<QSizeF> BoxSize() const { return boxSize_; }
    // Forgets the last frame (a new source starts).
    void ClearFrame();
    // Whether a picture of the current source is there to paint.
    bool HasFrame() const { return !picture_.image.isNull(); }

    // Frames of every surface of the process: those that arrived, and those a visible surface had
    // replaced by a newer frame before it painted them.
    struct FrameCounts {
        std::uint64_t Received = 0;
        std::uint64_t Dropped = 0;
    };
    static FrameCounts ProcessFrameCounts();
    // The stream position of the first frame each surface painted of each source, in milliseconds, in
    // the order they were painted; the newest few thousand.
    static std::vector<double> FirstPaintedFramePositions();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRectF PictureArea() const;
    Qt::AspectRatioMode AspectRatioMode() const;
    void UpdateTarget();
    void TakeConvertedPicture();

    QVideoSink* sink_;
    VideoFrameConverter::Picture picture_;
    bool framePainted_ = true;
    bool firstFramePainted_ = false;
    Stretch stretch_ = Stretch::Uniform;
    std::optional<QSizeF> boxSize_;
    // Shared with the sink's frame handler, which may still run on a stream thread while the widget goes.
    std::shared_ptr<VideoFrameConverter> converter_;
};

}  // namespace lumora
