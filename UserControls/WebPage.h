#pragma once

#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <filesystem>
#include <functional>
#include <optional>

namespace lumora {

// Refuses every request for a file outside the allowed folder (all files when there is none).
class LocalFileConfinement final : public QWebEngineUrlRequestInterceptor {
public:
    LocalFileConfinement(std::optional<std::filesystem::path> allowedFolder, QObject* parent);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const std::optional<std::filesystem::path> allowedFolder_;
};

// A page of the web renderer: it reports when its document's content has loaded, keeps its
// requests for files inside its own folder, and plays media without a user gesture.
class WebPage final : public QWebEnginePage {
public:
    WebPage(std::optional<std::filesystem::path> allowedFolder, QObject* parent);

    // Called on the UI thread each time a document of the page has its content loaded.
    std::function<void()> DOMContentLoaded;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
};

}  // namespace lumora
