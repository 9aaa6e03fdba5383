#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Task.h"

namespace lumora {

// What the status samples ask of the panels: one entry a LAN panel and one for all serial panels,
// each "power#mute#panelId" (or a message entry without "#" fields). The panel-control layer
// installs its implementation at start-up; until then Current() is null, which callers treat as
// a panel that does not answer. The query is a task started on the UI thread that resumes on the
// dispatcher; its waits hold no pool thread.
class PanelStatusQuery {
public:
    virtual ~PanelStatusQuery() = default;

    virtual platform::Task<std::vector<std::string>> CollectPanelStatus() = 0;

    static std::shared_ptr<PanelStatusQuery> Current();
    static void Install(std::shared_ptr<PanelStatusQuery> query);
};

}  // namespace lumora
