/*
 * Holds one process-wide power control behind a mutex; installing replaces the previous one, and
 * null clears it.
 */
#include "foundation/PanelPowerControl.h"

#include <mutex>

namespace lumora {

namespace {

std::mutex& ControlMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PanelPowerControl>& InstalledControl() {
    static std::shared_ptr<PanelPowerControl> control;
    return control;
}

}  // namespace

std::shared_ptr<PanelPowerControl> PanelPowerControl::Current() {
    std::lock_guard lock(ControlMutex());
    // The copy is made under the lock and keeps the control alive for the caller after a later
    // Install.
    return InstalledControl();
}

void PanelPowerControl::Install(std::shared_ptr<PanelPowerControl> control) {
    std::lock_guard lock(ControlMutex());
    InstalledControl() = std::move(control);
}

}  // namespace lumora
