#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <string>
#include <vector>

namespace lumora::testing {

// The org.freedesktop.ScreenSaver inhibition calls of a desktop session, recorded.
class FakeScreenSaver final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Each call as "Inhibit APPLICATION: REASON -> COOKIE" or "UnInhibit COOKIE".
    std::vector<std::string> calls;
    // Cookie to application name of the inhibitions in force.
    std::map<uint, QString> inhibitions;

public slots:
    uint Inhibit(const QString& applicationName, const QString& reason);
    void UnInhibit(uint cookie);
    bool GetActive() const { return false; }

private:
    uint nextCookie_ = 41;
};

}  // namespace lumora::testing
