/*
 * Sends commands and status queries to display panels over the LAN and over a serial line, and
 * gathers the replies as text. PanelAction and CollectPanelStatus take the same route: RoutePanels
 * splits the list, the LAN panels are asked one after another in list order, and the serial panels
 * then share one exchange. LanReplyAwaiter turns the callback of StartCommandToRJPort into
 * something a coroutine can await and brings the coroutine back to the dispatcher it waited on.
 * The coroutines work on the helper itself, so it has to outlive them.
 */
#include "control/PanelHelper.h"

#include <algorithm>
#include <coroutine>
#include <optional>

#include "control/PanelLanLink.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"

namespace lumora {

namespace {

using C = LumConstants;

std::string LanPanelWithoutAddress(int panelId) {
    return FormatText("In PanelHelper.PanelAction - Exception For panelID: {0}, {1}",
                      {std::to_string(panelId), C::ERROR_PANEL_IP_EMPTY});
}

// The serial panels of a list, which are reached together: the key and id of the last one count.
struct SerialPanels {
    bool any = false;
    std::string panelControl;
    // Serves as the panel id in the single status line that stands for all the serial panels.
    int lastPanelId = 0;
};

// A LAN panel of a list: its address and key, or the logged message of one without an address.
struct LanPanel {
    // When set, panel.panelIp may hold no value, so users of the list test this before they
    // dereference the address.
    std::optional<std::string> message;
    PanelModel panel;
    std::string panelControl;
};

struct RoutedPanels {
    std::vector<LanPanel> lan;
    SerialPanels serial;
};

// Routes the panels in order: LAN panels in list order (those without an address as their logged
// message), the serial panels gathered.
RoutedPanels RoutePanels(const std::vector<PanelModel>& panels) {
    RoutedPanels routed;
    for (const PanelModel& panel : panels) {
        const std::string control = panel.panelControl.value_or("");
        if (!PanelHelper::IsLanPanel(panel)) {
            // Overwrites what an earlier serial panel left: with serial panels 4 and 9 in that
            // order, the key and id of 9 remain.
            routed.serial = {true, control, panel.panelId};
        } else if (LumUtility::IsBlankText(panel.panelIp.value_or(""))) {
            const std::string message = LanPanelWithoutAddress(panel.panelId);
            LogHelper::LogMessage(message);
            routed.lan.push_back({message, panel, control});
        } else {
            routed.lan.push_back({std::nullopt, panel, control});
        }
    }
    return routed;
}

// co_await: the LAN exchange with one panel, its retries included, resumed on the dispatcher with
// the last reply. Its state is on the heap and its destructor trivial, as for the pool awaiter.
class LanReplyAwaiter {
public:
    struct Request {
        std::string panelIp;
        PanelCommandActionType command;
        std::string panelControl;
        int panelID;
        int attempts;
    };

    // The request is copied into a heap State that await_resume later takes over and frees, so an
    // awaiter has to be awaited exactly once.
    LanReplyAwaiter(PanelHelper& helper, const Request& request) : state_(new State{&helper, request, {}}) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        State* state = state_;
        // Read here, on the awaiting thread, because the callback may run on another one, where
        // Current() need not give the same dispatcher.
        platform::Dispatcher* dispatcher = &platform::Dispatcher::Current();
        dispatcher->BeginExternalWork();
        const Request& request = state->request;
        state->helper->StartCommandToRJPort(request.panelIp, request.command, request.panelControl, request.panelID,
                                            request.attempts, [state, dispatcher, handle](std::string reply) {
                                                // The reply is stored before the resume is posted,
                                                // since await_resume reads it. Once posted, the
                                                // coroutine may run and free state, so the code
                                                // after Post uses only the dispatcher.
                                                // EndExternalWork comes last so that the resume is
                                                // already queued when the external work is reported
                                                // as over.
                                                state->reply = std::move(reply);
                                                dispatcher->Post([handle] { handle.resume(); });
                                                dispatcher->EndExternalWork();
                                            });
    }
    std::string await_resume() {
        // Takes ownership, so the state is freed on return, after the reply has been moved out.
        const std::unique_ptr<State> state(state_);
        return std::move(state->reply);
    }

private:
    struct State {
        PanelHelper* helper;
        Request request;
        std::string reply;
    };
    State* state_;
};

}  // namespace

PanelHelper::PanelHelper(PanelLinkSettings settings)
    : settings_(std::move(settings)),
      gate_(std::make_shared<SerialPortGate>()),
      lan_(std::make_shared<PanelLanLink>()) {
    // An unset port source is replaced by one that lists no ports, so it can be called without a
    // test for an empty function.
    if (!settings_.serialPorts) settings_.serialPorts = [] { return std::vector<std::string>{}; };
}

PanelHelper::~PanelHelper() = default;

void PanelHelper::Stop() { lan_->Stop(); }

// Registers one and the same helper for power control and for status queries, so both go through
// its one serial gate and one LAN link. The caller gets it too and can call Stop on it.
std::shared_ptr<PanelHelper> PanelHelper::Install(PanelLinkSettings settings) {
    auto helper = std::make_shared<PanelHelper>(std::move(settings));
    PanelPowerControl::Install(helper);
    PanelStatusQuery::Install(helper);
    return helper;
}

platform::Task<bool> PanelHelper::PanelAction(PanelCommandActionType panelCommand) {
    return PanelAction(panelCommand, 0);
}

platform::Task<bool> PanelHelper::PanelAction(PanelCommandActionType panelCommand, int panelID) {
    std::vector<std::string> responseList;
    bool isZdWithRs232 = false;
    std::vector<PanelModel> panels = LumUtility::GetPanels().value_or(std::vector<PanelModel>{});
    // An id of 0 or below keeps the whole list. An id that matches no panel empties it; nothing is
    // sent then, and none_of over no replies gives true.
    if (panelID > 0) std::erase_if(panels, [panelID](const PanelModel& panel) { return panel.panelId != panelID; });

    const RoutedPanels routed = RoutePanels(panels);
    for (const LanPanel& target : routed.lan) {
        if (target.message) {
            // The message takes the place of a reply and is judged by IsFailedResponse below like
            // a real one.
            responseList.push_back(*target.message);
        } else {
            responseList.push_back(co_await SendCommandToRJPort(*target.panel.panelIp, panelCommand,
                                                               target.panelControl, 0,
                                                               C::RJ45_ACTION_MAX_RETRY_ATTEMPS));
        }
    }
    if (routed.serial.any) {
        // One exchange covers all the serial panels, under the key of the last one in the list. It
        // may bring several replies, and each counts towards the result.
        const std::string serialControl = routed.serial.panelControl;
        std::vector<std::string> serialReplies = co_await SendCommandToRS232SerialPort(panelCommand, serialControl);
        for (std::string& reply : serialReplies) responseList.push_back(std::move(reply));
        isZdWithRs232 = AsciiUpperCase(serialControl) == C::PANEL_CONTROL_RS232_ZD;
    }

    const bool ok = std::none_of(responseList.begin(), responseList.end(),
                                 [](const std::string& reply) { return IsFailedResponse(reply); });
    const bool powerCommand =
        panelCommand == PanelCommandActionType::POWER_ON || panelCommand == PanelCommandActionType::POWER_OFF;
    // With the ZD serial key the time is stored even after a failed reply, but the method still
    // returns false. For other keys a single failed reply holds the time back, and commands other
    // than power on or off leave it alone.
    if (powerCommand && (ok || isZdWithRs232)) {
        SettingsHelper::SaveLocalStorageValue(C::LAST_ON_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES,
                                              LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow()));
    }
    co_return ok;
}

platform::Task<std::string> PanelHelper::SendCommandToRJPort(const std::string& panelIp,
                                                             PanelCommandActionType commandAction,
                                                             const std::string& panelControl, int panelID,
                                                             int attempts) {
    // Copied before the first wait; a named request, as GCC 12 destroys a temporary of a co_await
    // expression twice.
    const LanReplyAwaiter::Request request{panelIp, commandAction, panelControl, panelID, attempts};
    co_return co_await LanReplyAwaiter(*this, request);
}

platform::Task<std::vector<std::string>> PanelHelper::CollectPanelStatus() { return CollectPanelStatus(std::nullopt); }

platform::Task<std::vector<std::string>> PanelHelper::CollectPanelStatus(
    std::optional<std::vector<PanelModel>> panelList) {
    // Without a list the stored panels are asked; a list that is given but empty asks none and
    // returns no lines.
    const std::vector<PanelModel> panels =
        panelList ? *panelList : LumUtility::GetPanels().value_or(std::vector<PanelModel>{});
    std::vector<std::string> responseList;
    const RoutedPanels routed = RoutePanels(panels);
    for (const LanPanel& target : routed.lan) {
        if (target.message) {
            responseList.push_back(*target.message);
            continue;
        }
        // Refers into routed, a local of the coroutine frame that the loop does not change, so it
        // stays valid across the waits.
        const std::string& panelIp = *target.panel.panelIp;
        // These values are reported when the panel gives no usable answer. For panel 7, "QPW:1"
        // followed by "QAM:0" gives "1#0#7", "QPW:0" gives "0#1#7" without a mute query, and a
        // power answer that is no number gives "2#1#7".
        std::string power = "2";
        std::string mute = "1";
        std::string answer =
            co_await SendCommandToRJPort(panelIp, PanelCommandActionType::POWER_STATUS, target.panelControl, 0);
        if (const auto number = ParseInt16(ReplaceAll(answer, "QPW:", ""))) {
            power = std::to_string(*number);
            if (*number == 1) {
                answer =
                    co_await SendCommandToRJPort(panelIp, PanelCommandActionType::MUTE_STATUS, target.panelControl, 0);
                // A failed mute query keeps the preset mute value, while the power value already
                // read still stands.
                if (!IsFailedResponse(answer)) mute = TrimWhiteSpace(ReplaceAll(answer, "QAM:", ""));
            }
        }
        responseList.push_back(power + "#" + mute + "#" + std::to_string(target.panel.panelId));
    }
    const SerialPanels& serial = routed.serial;
    if (serial.any) {
        // The pair fills the same two places as power and mute above, so serial and LAN lines can
        // be read alike.
        const std::array<std::string, 2> pair = co_await GetReportDataFromSerialDeviceAsync(serial.panelControl);
        responseList.push_back(pair[0] + "#" + pair[1] + "#" + std::to_string(serial.lastPanelId));
    }
    co_return responseList;
}

}  // namespace lumora
