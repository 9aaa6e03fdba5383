/*
 * Paints the colour first and the image centred over it, scaling the image only when the target
 * size changes.
 */
#include "player/qt/ContainerWidget.h"

#include <QPainter>

namespace lumora {

ContainerWidget::ContainerWidget(QWidget* parent) : QWidget(parent) {}

void ContainerWidget::SetBackgroundColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

void ContainerWidget::SetBackgroundImage(QImage image, double opacity, ImageStretch stretch) {
    image_ = std::move(image);
    // Dropped because paintEvent compares sizes only and would go on drawing the old image at an
    // unchanged size.
    scaled_ = QPixmap();
    imageOpacity_ = opacity;
    stretch_ = stretch;
    update();
}

void ContainerWidget::paintEvent(QPaintEvent*) {
    if (!color_ && image_.isNull()) return;
    QPainter painter(this);
    if (color_) painter.fillRect(rect(), *color_);
    if (!image_.isNull()) {
        const Qt::AspectRatioMode aspect =
            stretch_ == ImageStretch::Fill ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatioByExpanding;
        // For a 400x200 image in an 800x800 widget, Fill gives 800x800; otherwise it is 1600x800,
        // drawn at x = -400 with both sides cut off.
        const QSize target = image_.size().scaled(size(), aspect);
        if (scaled_.size() != target) {
            scaled_ = QPixmap::fromImage(image_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        painter.setOpacity(imageOpacity_);
        painter.drawPixmap((width() - target.width()) / 2, (height() - target.height()) / 2, scaled_);
    }
}

}  // namespace lumora
