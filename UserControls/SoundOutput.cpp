/*
 * Asks Qt for the audio outputs at the first call and keeps the answer, so an output that appears
 * later goes unnoticed until a restart.
 */
#include "UserControls/SoundOutput.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include "foundation/LogHelper.h"

namespace lumora::SoundOutput {

bool IsAvailable() {
    static const bool available = [] {
        const bool found = !QMediaDevices::audioOutputs().isEmpty();
        if (!found) LogHelper::LogMessage("No sound output (no sound server is running): media play without sound");
        return found;
    }();
    return available;
}

}  // namespace lumora::SoundOutput
