#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/QtDispatcher.h"
#include "player/IContentRenderer.h"
#include "player/qt/QtContainerView.h"
#include "player/qt/QtRendererFactory.h"
#include "support/TestApplication.h"
#include "support/TestAppContext.h"

namespace lumora::testing {

// A colour whose red, green and blue each lie within the tolerance of the expected colour's.
MATCHER_P2(ColourNear, expected, tolerance, "") {
    return std::abs(arg.red() - expected.red()) <= tolerance && std::abs(arg.green() - expected.green()) <= tolerance &&
           std::abs(arg.blue() - expected.blue()) <= tolerance;
}

// An application with the Qt dispatcher, a process context whose stored media use a test key,
// and a shown host window of 320 by 180 pixels holding the root container view.
class QtViewFixture : public ::testing::Test {
protected:
    QtViewFixture();
    ~QtViewFixture() override;

    // Runs the event loop until the condition holds or the time is up; whether it holds.
    static bool WaitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds{5000});
    static void RunEventsFor(std::chrono::milliseconds duration);

    // Stores the bytes as the content's media file, encrypted as the download pipeline stores it.
    void StoreContent(const std::string& fileName, const std::string& plainBytes) const;
    static std::string ReadFile(const std::filesystem::path& file);
    // A PNG of the size, filled with the colour.
    static std::string PngOf(const QColor& color, int width, int height);

    // The pixel of the view's widget as it is painted now, at the point relative to the widget.
    static QColor PixelOf(QWidget* widget, QPoint point);

    // Parameters whose failures land in Failures().
    RendererParameters ParametersFor(MediaContent content);
    const std::vector<std::string>& Failures() const { return *reported_; }

    std::shared_ptr<QtContainerView> NewRegion();

    TestApplication application;
    platform::QtDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    TestAppContext context;
    QWidget host;
    std::shared_ptr<QtContainerView> root;
    QtRendererFactory factory;

private:
    std::shared_ptr<std::vector<std::string>> reported_ = std::make_shared<std::vector<std::string>>();
    std::size_t renderersBefore_;
};

}  // namespace lumora::testing
