#pragma once

#include <memory>

#include "foundation/Enumerations.h"
#include "platform/Task.h"

namespace lumora {

// What the panel control does for the power schedule: one command to every panel of the stored
// device record. The panel-control layer installs its implementation at start-up; the power
// schedule only calls it. Calls are tasks that resume on the dispatcher; their waits on the panels
// hold no pool thread.
class PanelPowerControl {
public:
    virtual ~PanelPowerControl() = default;

    // Sends action to all panels of the device; true only when it went through for every panel.
    // A power command that went through also stores "LastOnTimeForClientAllPanelsOfDevice".
    virtual platform::Task<bool> PanelAction(PanelCommandActionType action) = 0;

    // Null until the panel-control layer installs its implementation.
    static std::shared_ptr<PanelPowerControl> Current();
    static void Install(std::shared_ptr<PanelPowerControl> control);
};

}  // namespace lumora
