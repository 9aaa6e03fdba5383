/*
 * Hands out rising cookies and records both calls, so that a test can compare the whole history as
 * well as what is still in force.
 */
#include "FakeScreenSaver.h"

namespace lumora::testing {

uint FakeScreenSaver::Inhibit(const QString& applicationName, const QString& reason) {
    const uint cookie = nextCookie_++;
    inhibitions.emplace(cookie, applicationName);
    calls.push_back("Inhibit " + applicationName.toStdString() + ": " + reason.toStdString() + " -> " + std::to_string(cookie));
    return cookie;
}

void FakeScreenSaver::UnInhibit(uint cookie) {
    // An unknown cookie removes nothing, but the call is still recorded.
    inhibitions.erase(cookie);
    calls.push_back("UnInhibit " + std::to_string(cookie));
}

}  // namespace lumora::testing
