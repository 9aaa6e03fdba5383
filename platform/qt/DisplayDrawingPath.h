#pragma once

#include <future>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::platform {

// Whether an OpenGL renderer name is a software rasteriser (llvmpipe, softpipe, swrast, SwiftShader):
// such a renderer counts as no GPU.
bool IsSoftwareRenderer(std::string_view renderer);

// The renderer of the X11 display's OpenGL (through EGL), empty when none could be made current.
std::string ProbeOpenGlRenderer();

// What the drawing path was chosen from, for the log.
struct DrawingPath {
    bool probed = false;
    std::string renderer;
    bool software = false;
};

// The drawing path of the display, found out without changing anything; any thread. Probing loads the
// display's OpenGL driver, so it runs beside the rest of the start.
DrawingPath ProbeDrawingPath();

// Applies the probed path, on the UI thread before the first video or web view is made (widgets made
// earlier draw on raster surfaces anyway): on an X11 display without a GPU, widgets draw on raster
// surfaces only, so video frames are converted on the CPU rather than by shaders on a software
// rasteriser (which costs cores for every frame), and Qt Quick, which draws the web views, uses its
// software renderer. Qt keeps its OpenGL integration, which the web engine needs. A choice the
// environment makes already (QT_XCB_GL_INTEGRATION, QT_QUICK_BACKEND) is kept; other platforms are
// left alone.
void ApplyDrawingPath(const DrawingPath& path);

// Probes and applies.
DrawingPath ChooseDrawingPath();

// The drawing path probed on a thread of its own from construction on, while the start goes on.
// Construct it once nothing writes the environment any more.
class DrawingPathProbe {
public:
    DrawingPathProbe();

    // Waits for the probe and applies its path the first time; the path. UI thread.
    const DrawingPath& Apply();

private:
    std::future<DrawingPath> probe_;
    std::optional<DrawingPath> applied_;
};

// The log line of the choice; empty when nothing was probed.
std::string DescribeDrawingPath(const DrawingPath& path);

}  // namespace lumora::platform
