#pragma once

#include <memory>

#include "foundation/Enumerations.h"

namespace lumora {

// What the panel control does for the power schedule: one command to every panel of the stored
// device record. The panel-control layer installs its implementation at start-up; the power
// schedule only calls it. Calls block (LAN and serial I/O) and come from pool threads.
class PanelPowerControl {
public:
    virtual ~PanelPowerControl() = default;

    // Sends action to all panels of the device; true only when it went through for every panel.
    // A power command that went through also stores "LastOnTimeForClientAllPanelsOfDevice".
    virtual bool PanelAction(PanelCommandActionType action) = 0;

    // Null until the panel-control layer installs its implementation.
    static std::shared_ptr<PanelPowerControl> Current();
    static void Install(std::shared_ptr<PanelPowerControl> control);
};

}  // namespace lumora
