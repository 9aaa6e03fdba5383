#pragma once

#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Task.h"

namespace lumora {

// The stored configuration values a reload is compared on, read afresh from the settings store.
struct ConfigurationSnapshot {
    std::string feedKeyStamp;
    std::optional<std::string> touchUrl;
    bool rabbitMqOnly = false;
    bool insidePanelWindow = false;
    platform::LocalTime panelOnTime;
    platform::LocalTime panelOffTime;
    std::string weekOffs;

    static ConfigurationSnapshot Take();
};

// The configuration before and after one reload.
struct ConfigurationChange {
    ConfigurationSnapshot before;
    ConfigurationSnapshot after;
    // Whether the server answered with a configuration.
    bool received = false;

    bool FeedKeyStampChanged() const { return before.feedKeyStamp != after.feedKeyStamp; }
    bool PanelTimesChanged() const {
        return before.panelOnTime != after.panelOnTime || before.panelOffTime != after.panelOffTime;
    }
    bool OffDaysChanged() const { return before.weekOffs != after.weekOffs; }
};

// Writes and sends the daily configuration records and the records of a panel-on or panel-off tick
// (tickDateTime, the moment its timer was armed for) on the pool, then uploads the panel status and
// the device data. False, logged, when a step failed; the steps after it are skipped.
platform::Task<bool> HandlePendingConfigData(bool configUpdate, bool isPanelOnTick, bool isPanelOffTick,
                                             std::optional<platform::LocalTime> tickDateTime);

// Reloads the device configuration from the server into the settings store (nothing is stored
// without an answer) and runs what follows every reload: a changed feed-key stamp starts the
// Facebook token request, the business-time file is rewritten, and changed panel times or a new
// onboarding hand the pending configuration data on. Returns the change, so that a caller reacting
// to a pushed reload can go on from it. A failure reaches the caller.
platform::Task<ConfigurationChange> UpdateDeviceConfiguration(bool isNewOnboarding);

}  // namespace lumora
