#include "companion/CompanionActions.h"

#include "foundation/LumConstants.h"
#include "platform/DiagnosticLog.h"

namespace lumora::companion {

namespace {

const char* const kKnownGroups[] = {
    LumConstants::GROUP_ACTION_RESTART,
    LumConstants::GROUP_ACTION_CREATE_TASK_SCHEDULE,
    LumConstants::GROUP_ACTION_DELETE_TASK_SCHEDULE,
    LumConstants::GROUP_ACTION_AUTO_UPDATE,
    LumConstants::GROUP_ACTION_SCREEN_CAPTURE_PERIODIC,
    LumConstants::GROUP_ACTION_SCREEN_CAPTURE_LAYOUT_START,
    LumConstants::GROUP_ACTION_SCREEN_CAPTURE_LAYOUT_END,
    LumConstants::GROUP_ACTION_SCREEN_CAPTURE_CURRENT,
    LumConstants::GROUP_ACTION_COPY_HTML_CONTENT,
    LumConstants::GROUP_ACTION_TPA_DELETE_AND_UPDATE_COMMAND,
    LumConstants::GROUP_ACTION_TPA_ONLY_UPDATE_COMMAND,
    LumConstants::GROUP_ACTION_ALT_TAB,
    LumConstants::GROUP_ACTION_PPT_VIEWER,
    LumConstants::GROUP_ACTION_WORD_VIEWER,
    LumConstants::GROUP_ACTION_IS_OFFICE_INSTALLED,
};

}  // namespace

CompanionActions::CompanionActions() {
    for (const char* group : kKnownGroups) {
        actions_.emplace(group, [name = std::string(group)] {
            platform::WriteDiagnostic("companion: action " + name + " is not available in this build");
            return ActionResult::NotAvailable;
        });
    }
}

ActionResult CompanionActions::Run(const std::string& groupId) const {
    const auto found = actions_.find(groupId);
    if (found == actions_.end()) {
        platform::WriteDiagnostic("companion: unknown group id \"" + groupId + "\"");
        return ActionResult::UnknownGroup;
    }
    return found->second();
}

}  // namespace lumora::companion
