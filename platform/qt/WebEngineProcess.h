#pragma once

#include <string>

namespace lumora::platform {

// The Chromium flags the web engine needs for a process of this user: "--no-sandbox" for root,
// whom Chromium refuses to sandbox; nothing otherwise.
std::string WebEngineSandboxFlags(bool runsAsRoot);

// Prepares the process for web views; call before the QApplication is made: shared OpenGL
// contexts, and the sandbox flags of the running user added to QTWEBENGINE_CHROMIUM_FLAGS.
void PrepareWebEngineProcess();

}  // namespace lumora::platform
