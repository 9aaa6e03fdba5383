#include "player/qt/ContainerWidget.h"

#include <QPainter>

namespace lumora {

ContainerWidget::ContainerWidget(QWidget* parent) : QWidget(parent) {}

void ContainerWidget::SetBackgroundColor(std::optional<QColor> color) {
    color_ = color;
    update();
}

void ContainerWidget::SetBackgroundImage(QImage image, double opacity) {
    image_ = std::move(image);
    scaled_ = QPixmap();
    imageOpacity_ = opacity;
    update();
}

void ContainerWidget::paintEvent(QPaintEvent*) {
    if (!color_ && image_.isNull()) return;
    QPainter painter(this);
    if (color_) painter.fillRect(rect(), *color_);
    if (!image_.isNull()) {
        if (scaled_.size() != size()) {
            scaled_ = QPixmap::fromImage(image_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        painter.setOpacity(imageOpacity_);
        painter.drawPixmap(0, 0, scaled_);
    }
}

}  // namespace lumora
