/*
 * Catches exceptions that escape an event's handling, reports them and returns false for that
 * event, so that they do not pass through Qt's event loop.
 */
#include "player/qt/LumApplication.h"

#include "platform/UnhandledError.h"

namespace lumora {

LumApplication::LumApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool LumApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        platform::ReportUnhandledError(std::current_exception(), "QApplication.notify");
        return false;
    }
}

}  // namespace lumora
