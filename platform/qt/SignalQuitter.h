#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace lumora::platform {

// Ends the Qt event loop cleanly on SIGINT or SIGTERM.
class SignalQuitter final : public QObject {
    Q_OBJECT
public:
    explicit SignalQuitter(QObject* parent = nullptr);
    ~SignalQuitter() override;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace lumora::platform
