#pragma once

namespace lumora::SoundOutput {

// Whether the system has a sound output. A kiosk without a sound server has none: media then play
// without sound, which is said once, instead of a connection failure at every play. Asked once per
// process, on the UI thread.
bool IsAvailable();

}  // namespace lumora::SoundOutput
