#include "platform/qt/WebEngineProcess.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>

// Qt's own setter of the context that QOpenGLContext::globalShareContext() answers. The web engine's
// start-up makes that context while the application object is constructed, unless one is set already.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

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
    AddChromiumFlag(WebEngineSandboxFlags(::geteuid() == 0));
    AddChromiumFlag(kPageScriptHeapFlag);
    if (QOpenGLContext::globalShareContext() == nullptr) qt_gl_set_global_share_context(new QOpenGLContext);
}

void StartWebEngineGraphics() {
    static bool started = false;
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (started || context == nullptr || context->isValid()) return;
    started = true;
    context->setScreen(QGuiApplication::primaryScreen());
    context->create();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace lumora::platform
