#include "player/qt/FadeEffect.h"

#include <QPainter>
#include <algorithm>

namespace lumora {

FadeEffect::FadeEffect(QObject* parent) : QGraphicsEffect(parent) {}

void FadeEffect::SetOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    // An update of the effect's own keeps the widget's rendering valid.
    update();
}

// Qt keeps the rendering it hands out until the widget or a child of it asks to be painted again,
// then lets go of it: a picture shared with Qt is still the widget's current one.
bool FadeEffect::HoldsCurrentPicture(const QPainter& painter) const {
    return !picture_.isNull() && !picture_.isDetached() && painter.worldTransform() == pictureTransform_;
}

void FadeEffect::draw(QPainter* painter) {
    if (opacity_ <= 0.0) return;
    if (opacity_ >= 1.0) {
        drawSource(painter);
        return;
    }
    if (!HoldsCurrentPicture(*painter)) {
        picture_ = sourcePixmap(Qt::DeviceCoordinates, &pictureOffset_, QGraphicsEffect::NoPad);
        pictureTransform_ = painter->worldTransform();
    }
    if (picture_.isNull()) return;
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setOpacity(opacity_);
    painter->drawPixmap(pictureOffset_, picture_);
    painter->restore();
}

}  // namespace lumora
