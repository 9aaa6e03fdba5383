#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <optional>

#include "player/IContainerView.h"

namespace lumora {

// The widget of a container view: paints its background colour and background image behind its
// children; Qt clips the children to it.
class ContainerWidget final : public QWidget {
    Q_OBJECT
public:
    explicit ContainerWidget(QWidget* parent = nullptr);

    void SetBackgroundColor(std::optional<QColor> color);
    void SetBackgroundImage(QImage image, double opacity, ImageStretch stretch = ImageStretch::Fill);
    const QImage& BackgroundImage() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> color_;
    QImage image_;
    // The image at the widget's size, made again when the size changes.
    QPixmap scaled_;
    double imageOpacity_ = 1.0;
    ImageStretch stretch_ = ImageStretch::Fill;
};

}  // namespace lumora
