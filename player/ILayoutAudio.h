#pragma once

#include "platform/Task.h"

namespace lumora {

// The layout's background audio, started and stopped by the layout builder; it reads the playing
// layout's audio list and start and end offsets from LayoutHelper.
class ILayoutAudio {
public:
    virtual ~ILayoutAudio() = default;

    // (Re)starts the background audio of the playing layout.
    virtual platform::Task<void> ProcessBackgroundAudioAsync() = 0;
    // Stops the player and the audio start and end timers and lets go of them.
    virtual void StopBackgroundAudio() = 0;
};

}  // namespace lumora
