#include "companion/HtmlContentCopy.h"

#include <filesystem>
#include <optional>
#include <string>

#include "companion/CompanionLog.h"
#include "companion/ContentCopy.h"
#include "foundation/AtomicFileWriter.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/AppContext.h"

namespace lumora::companion {

namespace fs = std::filesystem;
using C = LumConstants;

namespace {

std::optional<fs::path> HandedOverFolder(const char* key, const fs::path& root) {
    const std::string path = platform::ToText(SettingsHelper::GetLocalStorageValue(key));
    std::optional<fs::path> folder = ConfinedFolder(root, path);
    if (!folder)
        CompanionLog(std::string("the setting ") + key + " (" + path + ") names no folder inside " + root.string());
    return folder;
}

// Beside each copy: it tells the copy from the player's own folders, and is there before the copy is.
fs::path CopyMark(const fs::path& destination) {
    return destination.parent_path() / ("." + destination.filename().string() + ".html-copy");
}

}  // namespace

ActionResult CopyHtmlContentToLocal() {
    const fs::path localFolder = LumUtility::LocalFolder();
    const auto source = HandedOverFolder(C::HTML_CONTENT_SOURCE_PATH, platform::AppContext::Current().Paths().documentsFolder);
    auto destination = HandedOverFolder(C::HTML_CONTENT_DESTINATION_PATH, localFolder);
    if (destination && destination->parent_path() != localFolder) {
        CompanionLog(destination->string() + " is no folder of the local folder itself");
        destination.reset();
    }
    if (!source || !destination) return ActionResult::Failed;
    std::error_code error;
    if (fs::exists(fs::symlink_status(*destination, error)) && !fs::exists(CopyMark(*destination), error)) {
        CompanionLog(destination->string() +
                     " is the player's own, not an earlier copy; it is kept and nothing is copied");
        return ActionResult::Failed;
    }
    try {
        WriteFileAtomically(CopyMark(*destination), {});
        CopyTreeAside(*source, *destination, CopyMode::Replace);
    } catch (const std::exception& failure) {
        CompanionLog("the web pages were not copied to " + destination->string() + ": " + failure.what());
        return ActionResult::Failed;
    }
    CompanionLog("the web pages are copied to " + destination->string());
    return ActionResult::Done;
}

}  // namespace lumora::companion
