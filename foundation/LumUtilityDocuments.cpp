/*
 * Hands a Word or PowerPoint document to a companion process that turns it into pages. The plan
 * works out the paths and settings keys without side effects; the coroutine then stores them,
 * launches the companion and waits.
 */
#include "foundation/LumUtilityDocuments.h"

#include <chrono>
#include <stdexcept>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/CompanionLauncher.h"

namespace lumora::LumUtility {

namespace {

constexpr std::chrono::milliseconds WAIT_AFTER_LAUNCH{3000};
constexpr const char* DETAIL = "CreateImageFromWordPpt";

}  // namespace

std::optional<DocumentHandOver> PlanDocumentHandOver(std::string_view contentID, std::string_view fileExtension,
                                                     const std::filesystem::path& contentFolder) {
    const std::string id(contentID);
    // The id becomes part of two paths, so it is checked before either is built. An id of "42"
    // gives "42_o" and, for Word, "42_doc".
    if (!IsSafeName(id)) return std::nullopt;
    const std::string source = (contentFolder / (id + "_o")).string();
    if (fileExtension == "doc" || fileExtension == "docx")
        return DocumentHandOver{LumConstants::GROUP_ACTION_WORD_VIEWER, FILE_PATH_WORD_KEY, source,
                                FOLDER_PATH_WORD_KEY, (contentFolder / (id + WORD_PAGES_POSTFIX)).string()};
    return DocumentHandOver{LumConstants::GROUP_ACTION_PPT_VIEWER, FILE_PATH_PPT_KEY, source, FOLDER_PATH_PPT_KEY,
                            (contentFolder / (id + PPT_PAGES_POSTFIX)).string()};
}

// The parameters are taken by value because the coroutine can outlive the caller's arguments while
// it is suspended.
platform::Task<void> CreateImageFromWordPpt(std::string contentID, std::string fileExtension,
                                            std::filesystem::path contentFolder) {
    try {
        const auto handOver = PlanDocumentHandOver(contentID, fileExtension, contentFolder);
        if (!handOver) throw std::invalid_argument("the content id \"" + contentID + "\" is not a plain file name");
        // Both paths are stored before the launch, so they are in place when the companion starts.
        SettingsHelper::SaveLocalStorageValue(handOver->FilePathKey, handOver->FilePath);
        SettingsHelper::SaveLocalStorageValue(handOver->FolderPathKey, handOver->FolderPath);
        const bool started = co_await platform::CompanionLauncher::LaunchAsync(handOver->GroupId);
        if (!started) throw std::runtime_error("the companion process could not be started for " + handOver->GroupId);
        // A fixed pause that does not check for the pages, so returning from here does not mean
        // that they are ready.
        co_await platform::Delay(WAIT_AFTER_LAUNCH);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, DETAIL);
    }
}

}  // namespace lumora::LumUtility
