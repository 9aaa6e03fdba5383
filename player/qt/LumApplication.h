#pragma once

#include <QApplication>

namespace lumora {

// The player's Qt application: a failure that escapes the handling of an event is reported as
// unhandled ("QApplication.notify") and the event loop goes on.
class LumApplication final : public QApplication {
public:
    LumApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace lumora
