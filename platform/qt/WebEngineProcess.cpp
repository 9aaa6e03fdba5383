#include "platform/qt/WebEngineProcess.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QByteArray>

namespace lumora::platform {

namespace {

void AddChromiumFlag(const std::string& flag) {
    QByteArray chromiumFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flag.empty() || chromiumFlags.contains(flag.c_str())) return;
    if (!chromiumFlags.isEmpty()) chromiumFlags += ' ';
    chromiumFlags += flag.c_str();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags);
}

}  // namespace

std::string WebEngineSandboxFlags(bool runsAsRoot) { return runsAsRoot ? "--no-sandbox" : ""; }

void PrepareWebEngineProcess() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    AddChromiumFlag(WebEngineSandboxFlags(::geteuid() == 0));
    AddChromiumFlag(kPageScriptHeapFlag);
}

}  // namespace lumora::platform
