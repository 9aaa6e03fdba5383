#pragma once

#include <QSizeF>
#include <QVideoFrame>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

class QVideoSink;

namespace lumora {

// The video element: receives the player's frames through its sink and paints them itself, so
// that overlays, transitions and screenshots see the picture. The picture fills the widget or a
// box of a given size centred in it, fitted (Uniform) or stretched (Fill) into that area.
class VideoSurface final : public QWidget {
    Q_OBJECT
public:
    enum class Stretch { Uniform, Fill };

    explicit VideoSurface(QWidget* parent = nullptr);

    QVideoSink* Sink() const { return sink_; }
    void SetStretch(Stretch stretch);
    Stretch CurrentStretch() const { return stretch_; }
    // None fills the widget.
    void SetBoxSize(std::optional<QSizeF> size);
    std::optional<QSizeF> BoxSize() const { return boxSize_; }
    // Forgets the last frame (a new source starts).
    void ClearFrame();
    bool HasFrame() const { return frame_.isValid(); }

    // Frames of every surface of the process: those that arrived, and those a visible surface had
    // replaced by a newer frame before it painted them.
    struct FrameCounts {
        std::uint64_t Received = 0;
        std::uint64_t Dropped = 0;
    };
    static FrameCounts ProcessFrameCounts();
    // The stream position of the first frame each surface painted of each source, in milliseconds, in
    // the order they were painted.
    static std::vector<double> FirstPaintedFramePositions();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF PictureArea() const;

    QVideoSink* sink_;
    QVideoFrame frame_;
    bool framePainted_ = true;
    bool firstFramePainted_ = false;
    Stretch stretch_ = Stretch::Uniform;
    std::optional<QSizeF> boxSize_;
};

}  // namespace lumora
