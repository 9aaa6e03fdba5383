#pragma once

#include <QTimer>
#include <QWidget>

namespace lumora {

// An indeterminate progress ring: an arc that turns while the widget is shown.
class ProgressRing final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer turn_;
    int angle_ = 0;
};

}  // namespace lumora
