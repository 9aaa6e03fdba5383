/*
 * Binds the group ids for the player's process, schedule, app content and windows to functions
 * that report Done or Failed. The actions treat the companion's parent process as the player, and
 * take folders from settings rather than arguments. Such a folder is accepted only when it is
 * confined to its expected root under the local folder, and this is settled before a copy begins.
 */
#include "companion/ShellActions.h"

#include <unistd.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>

#include "companion/CompanionLog.h"
#include "companion/PlayerProcess.h"
#include "companion/TaskSchedule.h"
#include "companion/WindowRaise.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/AppPaths.h"

namespace lumora::companion {

namespace fs = std::filesystem;
using C = LumConstants;

namespace {

// The player writes its records and ends within this (its pool and log waits).
constexpr auto kPlayerStopPatience = std::chrono::seconds{30};

// Turns the yes or no of the helpers into the result an action has to return.
ActionResult ResultOf(bool done) { return done ? ActionResult::Done : ActionResult::Failed; }

// The folder the setting names, when it lies inside the local folder's folder of that name.
std::optional<fs::path> HandedOverFolder(const char* key, const char* rootName) {
    const fs::path root = LumUtility::LocalFolder() / rootName;
    const std::string path = platform::ToText(SettingsHelper::GetLocalStorageValue(key));
    // The setting's text is checked against the root before it is used as a path; a refusal is
    // logged with the key, the text and the root.
    const std::optional<fs::path> folder = ConfinedFolder(root, path);
    if (!folder)
        CompanionLog(std::string("the setting ") + key + " (" + path + ") names no folder inside " + root.string());
    return folder;
}

}  // namespace

ActionResult CopyTPAContent(CopyMode mode) {
    const std::optional<fs::path> source = HandedOverFolder(C::TPA_CONTENT_SOURCE_PATH, C::TPA_PACKAGES_FOLDER_NAME);
    const std::optional<fs::path> destination =
        HandedOverFolder(C::TPA_CONTENT_DESTINATION_PATH, C::TPA_CONTENT_FOLDER_NAME);
    // Both settings are resolved before this test, so when both are unusable the log names both.
    // Nothing has been copied yet.
    if (!source || !destination) return ActionResult::Failed;
    try {
        // A failed copy arrives as an exception. It is caught here so that the log line can name
        // the destination.
        CopyTreeAside(*source, *destination, mode);
    } catch (const std::exception& failure) {
        CompanionLog("the app content was not copied to " + destination->string() + ": " + failure.what());
        return ActionResult::Failed;
    }
    CompanionLog("the app content is copied to " + destination->string());
    return ActionResult::Done;
}

// Assigns into the caller's map, so an action already registered under one of these ids is
// replaced.
void AddShellActions(std::map<std::string, CompanionActions::Action>& actions) {
    actions[C::GROUP_ACTION_RESTART] = [] {
        // The parent is asked for when the action runs, not when it is registered. If the player
        // has ended by then, the companion has another parent, which RestartPlayer refuses because
        // it does not run this executable. The program checked is the one beside the companion,
        // while the one started may be reached through "current".
        return ResultOf(RestartPlayer(::getppid(), platform::AppPaths::ExecutableFolder() / "lumora",
                                      PlayerExecutable(), kPlayerStopPatience)
                            .has_value());
    };
    actions[C::GROUP_ACTION_CREATE_TASK_SCHEDULE] = [] {
        // The unit stores this path. When it runs through "current", the schedule follows later
        // switches of the link without being written again.
        return ResultOf(TaskSchedule::Create(TaskSchedule::UserUnitFolder(), PlayerExecutable()));
    };
    actions[C::GROUP_ACTION_DELETE_TASK_SCHEDULE] = [] {
        return ResultOf(TaskSchedule::Delete(TaskSchedule::UserUnitFolder()));
    };
    actions[C::GROUP_ACTION_TPA_DELETE_AND_UPDATE_COMMAND] = [] { return CopyTPAContent(CopyMode::Replace); };
    actions[C::GROUP_ACTION_TPA_ONLY_UPDATE_COMMAND] = [] { return CopyTPAContent(CopyMode::Overlay); };
    actions[C::GROUP_ACTION_ALT_TAB] = [] { return ResultOf(RaiseOtherWindow({}, ::getppid())); };
}

}  // namespace lumora::companion
