#pragma once

#include <QWidget>
#include <chrono>

class QLabel;

namespace lumora {

// A short notification over the screen's bottom-right corner: the title in bold, the text wrapped
// below it. It never takes the focus, stacks above the toasts still shown and closes itself.
class ToastNotification final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds SHORT_DURATION{7000};

    ToastNotification(const QString& title, const QString& text);

    QString Title() const;
    QString Text() const;

    // Shows a new toast for SHORT_DURATION. UI thread.
    static ToastNotification* Show(const QString& title, const QString& text);

private:
    void PlaceOnScreen();

    QLabel* title_;
    QLabel* text_;
};

}  // namespace lumora
