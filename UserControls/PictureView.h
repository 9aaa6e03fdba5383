#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class QMovie;

namespace lumora {

// Shows one picture: a decoded image or a packaged asset (an animated GIF plays), fitted into the
// widget (Uniform, centred) or stretched to it (Fill), over an optional background colour.
class PictureView final : public QWidget {
    Q_OBJECT
public:
    enum class Stretch { Uniform, Fill };

    explicit PictureView(QWidget* parent = nullptr);
    ~PictureView() override;

    void SetStretch(Stretch stretch);
    Stretch CurrentStretch() const { return stretch_; }
    void SetBackground(std::optional<QColor> color);

    void SetImage(QImage image);
    // "ms-appx:///Assets/X"; a missing or unreadable asset shows nothing and is logged.
    void SetAsset(const std::string& assetUrl);
    // The packaged picture shown; empty while a decoded image (or nothing) is shown.
    const std::string& AssetUrl() const { return assetUrl_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TargetRect(const QSize& imageSize) const;

    Stretch stretch_ = Stretch::Uniform;
    std::optional<QColor> background_;
    QImage image_;
    std::unique_ptr<QMovie> movie_;
    std::string assetUrl_;
    // The still image at its painted size, made again when that size changes.
    QPixmap scaled_;
};

}  // namespace lumora
