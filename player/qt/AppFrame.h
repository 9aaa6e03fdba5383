#pragma once

#include <QStackedWidget>

namespace lumora {

// The player's one window: a frame that shows one page at a time, full screen.
class AppFrame final : public QStackedWidget {
    Q_OBJECT
public:
    explicit AppFrame(QWidget* parent = nullptr);

    // Shows the page, which the frame takes ownership of; the previous page is removed.
    void Navigate(QWidget* page);
};

}  // namespace lumora
