/*
 * Gives panel tests a stored device to act on and a way to run an asynchronous panel command to
 * its end on a manually driven dispatcher. A test builds panels, stores them under one fixed
 * device, runs a command through the helper and can then read back the last-on time from local
 * storage.
 */
#include "control/PanelTestDevice.h"

#include <gtest/gtest.h>

#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"

namespace lumora::testing {

PanelModel Panel(int id, std::optional<std::string> ip, std::optional<std::string> control) {
    PanelModel panel;
    panel.panelId = id;
    panel.panelIp = std::move(ip);
    panel.panelControl = std::move(control);
    return panel;
}

void StoreDeviceWithPanels(std::vector<PanelModel> panels) {
    Device device;
    device.deviceId = 77;
    device.deviceName = "Lobby";
    device.panels = std::move(panels);
    LumUtility::SaveDeviceModel(device);
}

// Empty when nothing is stored, so a test can tell a time that was not written from one that was.
std::optional<std::string> LastOnTime() {
    const auto stored =
        SettingsHelper::GetLocalStorageValue(LumConstants::LAST_ON_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES);
    if (!stored) return std::nullopt;
    return platform::ToText(stored);
}

bool RunPanelAction(platform::ManualDispatcher& dispatcher, PanelHelper& helper, PanelCommandActionType command,
                    int panelId) {
    platform::Task<bool> action = helper.PanelAction(command, panelId);
    dispatcher.RunUntilIdle();
    // A command still unfinished once the dispatcher is idle fails the test here, and the return
    // below then gives false without asking it for a result.
    EXPECT_TRUE(action.IsCompleted());
    return action.IsCompleted() && action.Result();
}

bool RunPanelAction(platform::ManualDispatcher& dispatcher, PanelHelper&& helper, PanelCommandActionType command,
                    int panelId) {
    // A named parameter is an lvalue, so this calls the overload above and not itself.
    return RunPanelAction(dispatcher, helper, command, panelId);
}

}  // namespace lumora::testing
