#pragma once

#include <string>

namespace lumora::platform {

// The Chromium flags the web engine needs for a process of this user: "--no-sandbox" for root,
// whom Chromium refuses to sandbox; nothing otherwise.
std::string WebEngineSandboxFlags(bool runsAsRoot);

// Bounds the heap of a page's scripts: a page that runs away has its renderer ended, not the machine's memory.
inline constexpr const char* kPageScriptHeapFlag = "--js-flags=--max-old-space-size=512";

// Prepares the process for web views; call before the QApplication is made: the sandbox flags of the
// running user and the page heap bound added to QTWEBENGINE_CHROMIUM_FLAGS, and the OpenGL context the
// web engine shares named but not yet made, so that the application object starts without loading
// the display's OpenGL driver.
void PrepareWebEngineProcess();

// Makes the shared OpenGL context the web engine draws with, once; UI thread, before the first web view.
void StartWebEngineGraphics();

}  // namespace lumora::platform
