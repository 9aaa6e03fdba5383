/*
 * Finds out whether OpenGL on an X11 display is done by a software renderer and, if so, switches
 * Qt to its own raster drawing. The probe asks EGL for the renderer's name through a temporary
 * context without a window and leaves Qt's settings alone; a separate step applies the result.
 * ChooseDrawingPath does both in turn, while DrawingPathProbe probes on another thread and applies
 * on the thread that calls Apply.
 */
#include "platform/qt/DisplayDrawingPath.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickWindow>
#include <algorithm>
#include <array>
#include <cctype>

namespace lumora::platform {

namespace {

bool HasExtension(EGLDisplay display, std::string_view name) {
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (extensions == nullptr) return false;
    const std::string_view list(extensions);
    for (std::size_t start = 0; start < list.size();) {
        // The last name has no space after it, so npos is cut to the list's length. Whole names
        // are compared, as one extension's name can be the beginning of another's.
        const std::size_t end = std::min(list.find(' ', start), list.size());
        if (list.substr(start, end - start) == name) return true;
        start = end + 1;
    }
    return false;
}

// The renderer of a context made current without a surface on the initialised display.
std::string RendererOf(EGLDisplay display) {
    // The first extension allows a context without a config, the second lets it be current without
    // a surface; both are used below.
    if (!HasExtension(display, "EGL_KHR_no_config_context") || !HasExtension(display, "EGL_KHR_surfaceless_context"))
        return {};
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return {};
    const EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) return {};
    std::string renderer;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
        using GetString = const GLubyte* (*)(GLenum);
        const auto getString = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
        const GLubyte* name = getString != nullptr ? getString(GL_RENDERER) : nullptr;
        // The text belongs to the GL implementation, so it is copied while the context still
        // exists.
        if (name != nullptr) renderer = reinterpret_cast<const char*>(name);
        // A context that is still current would only be marked for destruction, so it is released
        // first.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
    return renderer;
}

bool DrawsOnX11() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An explicit platform decides alone: "xcb" counts as X11 whatever the display variables say.
    // Without one, a session that sets both DISPLAY and WAYLAND_DISPLAY does not count.
    if (!platform.isEmpty()) return platform.startsWith("xcb");
    return !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

bool IsSoftwareRenderer(std::string_view renderer) {
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 5> kSoftware{"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                                        "swiftshader"};
    // A part of the name is enough: "LLVMpipe (256 bits)" is lowered and matches "llvmpipe".
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

std::string ProbeOpenGlRenderer() {
    const EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return {};
    if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE) return {};
    std::string renderer = RendererOf(display);
    eglTerminate(display);
    // Drops the state that EGL keeps for this thread, which may be a short-lived one.
    eglReleaseThread();
    return renderer;
}

DrawingPath ProbeDrawingPath() {
    DrawingPath path;
    // An integration set in the environment is left to stand: probed stays false, and
    // ApplyDrawingPath then changes nothing.
    if (!qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION") || !DrawsOnX11()) return path;
    path.probed = true;
    path.renderer = ProbeOpenGlRenderer();
    // No name means that no usable context came up, which is treated like a software renderer.
    path.software = path.renderer.empty() || IsSoftwareRenderer(path.renderer);
    return path;
}

void ApplyDrawingPath(const DrawingPath& path) {
    if (!path.probed || !path.software) return;
    // Has to happen before the first Qt Quick window, as the scene graph's backend cannot be
    // changed once it is in use. A backend named in the environment is kept, though widgets still
    // turn to raster.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    // Through Qt rather than the environment: other threads may read the environment by now.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) QQuickWindow::setSceneGraphBackend("software");
}

DrawingPath ChooseDrawingPath() {
    const DrawingPath path = ProbeDrawingPath();
    ApplyDrawingPath(path);
    return path;
}

DrawingPathProbe::DrawingPathProbe() : probe_(std::async(std::launch::async, ProbeDrawingPath)) {}

// The first call waits for the probe to finish; later ones return the stored result and leave Qt's
// settings as they are.
const DrawingPath& DrawingPathProbe::Apply() {
    if (!applied_) {
        applied_ = probe_.get();
        ApplyDrawingPath(*applied_);
    }
    return *applied_;
}

// A path that was not probed gives empty text, so a caller can tell that there is nothing to log.
std::string DescribeDrawingPath(const DrawingPath& path) {
    if (!path.probed) return {};
    const std::string renderer = path.renderer.empty() ? "none" : "\"" + path.renderer + "\"";
    return "OpenGL renderer of the display: " + renderer +
           (path.software ? "; no GPU, so widgets, video frames and web views are drawn in software"
                          : "; drawing through the GPU");
}

}  // namespace lumora::platform
