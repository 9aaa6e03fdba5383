/*
 * Carries out the UI services with Qt: toasts go to ToastNotification on the application's thread,
 * the idle pointer to QtCursorParking, and the size comes from the screen of the app's window.
 * Install creates the object and registers it for UiServices::Current.
 */
#include "foundation/qt/QtUiServices.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <stdexcept>

#include "foundation/qt/QtCursorParking.h"
#include "foundation/qt/ToastNotification.h"

namespace lumora {

void QtUiServices::ShowToast(const std::string& title, const std::string& text) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) throw std::runtime_error("no application object to show a toast");
    const QString titleText = QString::fromStdString(title);
    const QString bodyText = QString::fromStdString(text);
    if (QThread::currentThread() == application->thread()) {
        ToastNotification::Show(titleText, bodyText);
        return;
    }
    // From another thread the toast is queued and this call returns before it shows; the lambda
    // owns copies of both texts.
    QMetaObject::invokeMethod(
        application, [titleText, bodyText] { ToastNotification::Show(titleText, bodyText); }, Qt::QueuedConnection);
}

void QtUiServices::StartCursorVisibilityTimer() { QtCursorParking::StartCursorVisibilityTimer(); }

AppDimension QtUiServices::ScreenPixelSize() const {
    const QWindow* window = QtCursorParking::AppWindow();
    // Without a window the primary screen is measured; without a screen the size is 0 by 0.
    const QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QSize size = screen->geometry().size();
    // Qt's geometry is in device-independent pixels: 1280 by 720 at ratio 1.5 gives 1920 by 1080.
    const double ratio = screen->devicePixelRatio();
    return AppDimension{size.width() * ratio, size.height() * ratio};
}

std::shared_ptr<QtUiServices> QtUiServices::Install() {
    auto services = std::make_shared<QtUiServices>();
    UiServices::Install(services);
    return services;
}

}  // namespace lumora
