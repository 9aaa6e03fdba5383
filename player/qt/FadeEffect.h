#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QTransform>

namespace lumora {

// Draws its widget with an opacity. The widget is rendered once into a picture that the steps of a
// fade blend again; it is rendered anew only when the widget or one of its children has been
// updated, or has moved on screen.
class FadeEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit FadeEffect(QObject* parent = nullptr);

    double Opacity() const { return opacity_; }
    void SetOpacity(double opacity);

protected:
    void draw(QPainter* painter) override;

private:
    bool HoldsCurrentPicture(const QPainter& painter) const;

    double opacity_ = 1.0;
    QPixmap picture_;
    QPoint pictureOffset_;
    QTransform pictureTransform_;
};

}  // namespace lumora
