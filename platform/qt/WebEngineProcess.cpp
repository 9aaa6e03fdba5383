#include "platform/qt/WebEngineProcess.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QByteArray>

namespace lumora::platform {

std::string WebEngineSandboxFlags(bool runsAsRoot) { return runsAsRoot ? "--no-sandbox" : ""; }

void PrepareWebEngineProcess() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const std::string flags = WebEngineSandboxFlags(::geteuid() == 0);
    if (flags.empty()) return;
    QByteArray chromiumFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (chromiumFlags.contains(flags.c_str())) return;
    if (!chromiumFlags.isEmpty()) chromiumFlags += ' ';
    chromiumFlags += flags.c_str();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags);
}

}  // namespace lumora::platform
