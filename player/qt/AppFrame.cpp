#include "player/qt/AppFrame.h"

#include "foundation/LumConstants.h"

namespace lumora {

AppFrame::AppFrame(QWidget* parent) : QStackedWidget(parent) {
    setWindowTitle(LumConstants::APP_NAME);
    // The frame alone is black: pages and views paint their own backgrounds or let it show through.
    setObjectName("appFrame");
    setStyleSheet("#appFrame { background-color: black; }");
}

void AppFrame::Navigate(QWidget* page) {
    QWidget* previous = currentWidget();
    setCurrentIndex(addWidget(page));
    if (previous != nullptr) {
        removeWidget(previous);
        previous->deleteLater();
    }
}

}  // namespace lumora
