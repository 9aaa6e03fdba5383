/*
 * Checks when an X11 display is judged to have no GPU, what that changes in Qt, and when the
 * choice keeps out of the way. The settings involved are process-wide, so each scenario sets them
 * through a scoped object that puts them back. One test draws on an Xvfb server, which offers
 * software rendering; the others need no display.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>

#include "platform/qt/DisplayDrawingPath.h"
#include "support/RequiredService.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/XvfbServer.h"

namespace lumora::platform {
namespace {

using Values = std::map<std::string, std::string>;

// The variables, the attribute and the Qt Quick backend the choice reads and writes, set as given
// (none: empty) and restored afterwards.
class ScopedDrawingEnvironment {
public:
    // The old attribute and backend are saved in the initialisers, before the body overwrites
    // them. Only the variables listed in the loop are set; any other name in the given values is
    // ignored.
    explicit ScopedDrawingEnvironment(const Values& values)
        : rasterWidgets_(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets)),
          quickBackend_(QQuickWindow::sceneGraphBackend()) {
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
        QQuickWindow::setSceneGraphBackend(QString());
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QT_XCB_GL_INTEGRATION",
                                 "QT_QUICK_BACKEND"}) {
            const auto given = values.find(name);
            variables_.emplace_back(name, given == values.end() ? std::string() : given->second);
        }
    }
    // The variables are left to the destructors of their own holders, which run after this body.
    ~ScopedDrawingEnvironment() {
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, rasterWidgets_);
        QQuickWindow::setSceneGraphBackend(quickBackend_);
    }

    // Needs a variable that is set, if only to empty, because a string cannot be built from the
    // null that getenv gives for an unset one. The constructor sees to that for its five names.
    static std::string Get(const char* name) { return std::getenv(name); }

private:
    bool rasterWidgets_;
    QString quickBackend_;
    // A deque builds its elements in place and does not move them as it grows, so a holder is not
    // copied or destroyed halfway, which could restore a value too early.
    std::deque<testing::ScopedEnvironmentValue> variables_;
};

TEST(DisplayDrawingPathTest, SoftwareRasterisersCountAsNoGpu) {
    // The AMD name contains "LLVM 15.0.6" just as the llvmpipe one does, so LLVM alone must not
    // count as software. An empty name is no proof of software either.
    const std::map<std::string, bool> renderers{
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-10-amd64)", false},
        {"", false},
    };
    for (const auto& [renderer, software] : renderers) EXPECT_EQ(IsSoftwareRenderer(renderer), software) << renderer;
}

TEST(DisplayDrawingPathTest, AnX11DisplayWithoutAGpuDrawsInSoftwareAndPresetChoicesAreKept) {
    testing::XvfbServer server(320, 240);
    LUMORA_REQUIRE_SERVICE(server.Started(), "Xvfb did not start");
    {
        ScopedDrawingEnvironment environment({{"DISPLAY", server.Display()}});
        // Probing and applying are called apart here, to show that the settings change only in the
        // second step.
        const DrawingPath path = ProbeDrawingPath();
        EXPECT_TRUE(path.probed);
        EXPECT_TRUE(path.software) << path.renderer;
        // The probe, which runs beside the start, changes nothing itself.
        EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
        EXPECT_EQ(QQuickWindow::sceneGraphBackend(), "");
        ApplyDrawingPath(path);
        EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
        EXPECT_EQ(QQuickWindow::sceneGraphBackend(), "software");
        // The web engine needs Qt's OpenGL integration, so it stays.
        EXPECT_EQ(ScopedDrawingEnvironment::Get("QT_XCB_GL_INTEGRATION"), "");
        EXPECT_NE(DescribeDrawingPath(path).find("no GPU"), std::string::npos) << DescribeDrawingPath(path);
    }
    {
        // Software drawing is still detected, but a backend preset in the environment keeps the
        // choice from setting one through Qt.
        ScopedDrawingEnvironment environment(
            {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", server.Display()}, {"QT_QUICK_BACKEND", "rhi"}});
        EXPECT_TRUE(ChooseDrawingPath().software);
        EXPECT_EQ(QQuickWindow::sceneGraphBackend(), "");
    }
    {
        // A preset OpenGL integration stops the choice before the probe, although this is the same
        // display that was judged software above.
        ScopedDrawingEnvironment environment({{"DISPLAY", server.Display()}, {"QT_XCB_GL_INTEGRATION", "xcb_egl"}});
        EXPECT_FALSE(ChooseDrawingPath().probed);
        EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
    }
}

TEST(DisplayDrawingPathTest, OtherPlatformsAreLeftAlone) {
    // In turn: another platform named although DISPLAY is set, a Wayland display beside an X11
    // one, and no display. No server needs to stand behind ":0", as no probe is expected.
    for (const Values& values : {Values{{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":0"}},
                                 Values{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, Values{}}) {
        ScopedDrawingEnvironment environment(values);
        const DrawingPath path = ChooseDrawingPath();
        EXPECT_FALSE(path.probed);
        EXPECT_EQ(DescribeDrawingPath(path), "");
        EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
        EXPECT_EQ(QQuickWindow::sceneGraphBackend(), "");
    }
}

}  // namespace
}  // namespace lumora::platform
