#pragma once

#include "foundation/ReportRecords.h"

namespace lumora {

// The panel-status samples (table PanelIdStatus). Failures reach the caller.
class PanelStatusManager {
public:
    // Every sample grouped by panel: panels in the order of their first sample, each panel's samples
    // in insertion order.
    static LumPanelStatus GetPanelStatus();
    static void AddPanelStatus(const PanelIdStatus& objPanelIdStatus);
    // Deletes the samples of a body read by GetPanelStatus; samples added since stay.
    static void DeletePanelStatus(const LumPanelStatus& sent);
    // Deletes every sample.
    static void DeletePanelStatus();
    // Deletes the samples taken before the Unix time.
    static void DeletePanelStatusBefore(std::int64_t unixTime);
};

}  // namespace lumora
