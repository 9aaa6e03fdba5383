/*
 * Gives the web renderer a page that filters file requests and reports loaded content. An injected
 * script writes a marker to the console, and the console handler recognises it and calls the
 * owner's callback, which may be empty.
 */
#include "UserControls/WebPage.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

#include "UserControls/WebContentText.h"
#include "foundation/LogHelper.h"

namespace lumora {

namespace {

// What the page's own script writes to the console when its content has loaded.
constexpr const char* kContentLoadedMarker = "lumora:DOMContentLoaded";

QWebEngineScript ContentLoadedScript() {
    QWebEngineScript script;
    script.setName("lumora-content-loaded");
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    // A separate script world: a page that replaces its own console functions does not affect this
    // script.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // Otherwise every embedded frame would report its content as well.
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString("console.info('%1');").arg(kContentLoadedMarker));
    return script;
}

}  // namespace

LocalFileConfinement::LocalFileConfinement(std::optional<std::filesystem::path> allowedFolder, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), allowedFolder_(std::move(allowedFolder)) {}

void LocalFileConfinement::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    // Only file addresses are judged; requests for other schemes pass through.
    if (!url.isLocalFile()) return;
    const std::filesystem::path file = url.toLocalFile().toStdString();
    // Without an allowed folder the test fails for every file, so all of them are blocked.
    if (allowedFolder_ && WebContentText::IsInsideFolder(file, *allowedFolder_)) return;
    info.block(true);
    LogHelper::LogMessage("WebControl: the page may not read the file " + file.string());
}

WebPage::WebPage(std::optional<std::filesystem::path> allowedFolder, QObject* parent) : QWebEnginePage(parent) {
    setUrlRequestInterceptor(new LocalFileConfinement(std::move(allowedFolder), this));
    settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    scripts().insert(ContentLoadedScript());
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) {
    // Other console messages are dropped here.
    if (message == kContentLoadedMarker && DOMContentLoaded) DOMContentLoaded();
}

}  // namespace lumora
