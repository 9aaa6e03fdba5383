#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Task.h"

namespace lumora::LumUtility {

// Settings keys of the document hand-over to the companion process.
inline constexpr const char* FILE_PATH_WORD_KEY = "filePathWord";
inline constexpr const char* FOLDER_PATH_WORD_KEY = "folderPathWord";
inline constexpr const char* FILE_PATH_PPT_KEY = "filePathPpt";
inline constexpr const char* FOLDER_PATH_PPT_KEY = "folderPathPpt";

// What the companion leaves in a document's page folder: the pages as one PDF, and the MD5 digest
// (lower-case hex) of the document they were made from.
inline constexpr const char* DOCUMENT_PAGES_FILE = "pages.pdf";
inline constexpr const char* DOCUMENT_SOURCE_DIGEST_FILE = "source.md5";

// What the page folder's name adds to the content id, for Word and for PowerPoint.
inline constexpr const char* WORD_PAGES_POSTFIX = "_doc";
inline constexpr const char* PPT_PAGES_POSTFIX = "_ppt";

// What the companion process is given to turn a document into page images.
struct DocumentHandOver {
    std::string GroupId;
    std::string FilePathKey;
    std::string FilePath;
    std::string FolderPathKey;
    std::string FolderPath;
};

// The source copy contentID + "_o" in contentFolder, and the page folder contentID + "_doc"
// (Word, for the extensions exactly "doc" and "docx") or contentID + "_ppt" (PowerPoint, any other
// extension). None when contentID is not a safe name (IsSafeName).
std::optional<DocumentHandOver> PlanDocumentHandOver(std::string_view contentID, std::string_view fileExtension,
                                                     const std::filesystem::path& contentFolder);

// Stores the hand-over in the settings, starts the companion action and returns 3 seconds after
// the start. Failures are logged, never thrown. UI thread.
platform::Task<void> CreateImageFromWordPpt(std::string contentID, std::string fileExtension,
                                            std::filesystem::path contentFolder);

}  // namespace lumora::LumUtility
