#include "companion/CompanionActions.h"

#include <unistd.h>

#include <filesystem>

#include "companion/CompanionLog.h"
#include "companion/HtmlContentCopy.h"
#include "companion/OfficeConversion.h"
#include "companion/PlayerUpgrade.h"
#include "companion/ShellActions.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityDocuments.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"

namespace lumora::companion {

namespace {

namespace fs = std::filesystem;

// The player takes its screenshots itself, from its own window.
const char* const kScreenCaptureGroups[] = {
    LumConstants::GROUP_ACTION_SCREEN_CAPTURE_PERIODIC,
    LumConstants::GROUP_ACTION_SCREEN_CAPTURE_LAYOUT_START,
    LumConstants::GROUP_ACTION_SCREEN_CAPTURE_LAYOUT_END,
    LumConstants::GROUP_ACTION_SCREEN_CAPTURE_CURRENT,
};

// The hand-over path of the key when it names an entry of the media folder; else none, logged.
std::optional<fs::path> MediaFolderEntry(const char* key) {
    const fs::path path = platform::ToText(SettingsHelper::GetLocalStorageValue(key));
    const fs::path mediaFolder = LumUtility::LocalFolder() / LumConstants::CONTENT_FOLDER_NAME;
    if (path.has_filename() && LumUtility::IsSafeName(path.filename().string()) &&
        path.parent_path().lexically_normal() == mediaFolder.lexically_normal()) {
        return path;
    }
    CompanionLog(std::string("the setting ") + key + " names no entry of the media folder");
    return std::nullopt;
}

// Turns the handed-over document into its page folder, flagged in progress meanwhile.
ActionResult ConvertDocument(const char* documentKey, const char* folderKey, const char* inProgressKey) {
    const auto soffice = FindSoffice();
    if (!soffice) {
        CompanionLog("soffice is not installed; documents cannot be converted");
        return ActionResult::Failed;
    }
    const auto document = MediaFolderEntry(documentKey);
    const auto pageFolder = MediaFolderEntry(folderKey);
    if (!document || !pageFolder) return ActionResult::Failed;
    SettingsHelper::SaveLocalStorageValue(inProgressKey, true);
    const ConversionResult result = ConvertToPdf(*document, *pageFolder, *soffice, kConversionTimeout);
    SettingsHelper::SaveLocalStorageValue(inProgressKey, false);
    return result == ConversionResult::Failed ? ActionResult::Failed : ActionResult::Done;
}

}  // namespace

CompanionActions::CompanionActions() {
    for (const char* group : kScreenCaptureGroups) {
        actions_.emplace(group, [name = std::string(group)] {
            CompanionLog(name + " refused: the player takes its screenshots itself, the companion takes none");
            return ActionResult::Failed;
        });
    }
    actions_.emplace(LumConstants::GROUP_ACTION_IS_OFFICE_INSTALLED, [] {
        SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_IS_OFFICE_INSTALLED, FindSoffice().has_value());
        return ActionResult::Done;
    });
    actions_.emplace(LumConstants::GROUP_ACTION_WORD_VIEWER, [] {
        return ConvertDocument(LumUtility::FILE_PATH_WORD_KEY, LumUtility::FOLDER_PATH_WORD_KEY,
                               LumConstants::SETTING_IS_WORD_IN_PROGRESS);
    });
    actions_.emplace(LumConstants::GROUP_ACTION_PPT_VIEWER, [] {
        return ConvertDocument(LumUtility::FILE_PATH_PPT_KEY, LumUtility::FOLDER_PATH_PPT_KEY,
                               LumConstants::SETTING_IS_PPT_IN_PROGRESS);
    });
    actions_[LumConstants::GROUP_ACTION_AUTO_UPDATE] = [] { return UpgradePlayer(::getppid()); };
    AddShellActions(actions_);
    actions_[LumConstants::GROUP_ACTION_COPY_HTML_CONTENT] = [] { return CopyHtmlContentToLocal(); };
}

ActionResult CompanionActions::Run(const std::string& groupId) const {
    const auto found = actions_.find(groupId);
    if (found == actions_.end()) {
        CompanionLog("unknown group id \"" + groupId + "\"");
        return ActionResult::UnknownGroup;
    }
    return found->second();
}

}  // namespace lumora::companion
