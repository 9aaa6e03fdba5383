/*
 * Shows toasts stacked upwards from the bottom-right corner of the primary screen. Show builds and
 * sizes a toast, places it above those still visible, registers it, and starts the timer that
 * closes it. The list of shown toasts has no lock, so it belongs to the UI thread.
 */
#include "foundation/qt/ToastNotification.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

namespace lumora {

namespace {

constexpr int WIDTH = 360;
constexpr int MARGIN = 16;

std::vector<QPointer<ToastNotification>>& ShownToasts() {
    static std::vector<QPointer<ToastNotification>> toasts;
    // A toast deletes itself on close, so the list is pruned on each access: QPointer turns null
    // for a deleted toast, and a closed one awaiting deletion is no longer visible.
    std::erase_if(toasts,
                  [](const QPointer<ToastNotification>& toast) { return toast.isNull() || !toast->isVisible(); });
    return toasts;
}

}  // namespace

ToastNotification::ToastNotification(const QString& title, const QString& text)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      title_(new QLabel(title, this)),
      text_(new QLabel(text, this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName("toast");
    setStyleSheet(
        "#toast { background-color: rgba(31, 31, 31, 235); border-radius: 6px; }"
        "QLabel { color: white; font-size: 14px; }");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    text_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(MARGIN, MARGIN / 2 + 4, MARGIN, MARGIN / 2 + 4);
    layout->addWidget(title_);
    layout->addWidget(text_);
    setFixedWidth(WIDTH);
}

QString ToastNotification::Title() const { return title_->text(); }

QString ToastNotification::Text() const { return text_->text(); }

ToastNotification* ToastNotification::Show(const QString& title, const QString& text) {
    auto* toast = new ToastNotification(title, text);
    // Placement reads the height, so the size is settled first.
    toast->adjustSize();
    toast->PlaceOnScreen();
    ShownToasts().emplace_back(toast);
    toast->show();
    // The toast is the timer's context object, so deleting it earlier drops the pending close.
    QTimer::singleShot(SHORT_DURATION, toast, &QWidget::close);
    return toast;
}

void ToastNotification::PlaceOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    int bottom = area.bottom() - MARGIN;
    // With area.bottom() at 1039 the first toast ends at 1023; if it is 80 high its top is 943,
    // and the next one ends at 935.
    for (const auto& shown : ShownToasts()) bottom = std::min(bottom, shown->geometry().top() - MARGIN / 2);
    // When the column is full, stacking restarts at the bottom, over older toasts.
    if (bottom - height() < area.top()) bottom = area.bottom() - MARGIN;
    move(area.right() - MARGIN - width(), bottom - height());
}

}  // namespace lumora
