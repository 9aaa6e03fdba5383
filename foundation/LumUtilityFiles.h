#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/JsonRecord.h"

// The player's text files: a file is named by a folder name and a file name and lives in that folder
// directly inside the local folder (an empty folder name: the local folder itself). Names are taken
// exactly as given (the file system is case-sensitive). Every write replaces the file whole and
// atomically. Plain blocking functions; UI-thread callers run them on the pool.
namespace lumora::LumUtility {

std::filesystem::path LocalFolder();
// The temporary folder: "Temp" beside the local folder, so a reset of the local folder leaves it alone.
std::filesystem::path TemporaryFolder();

// Whether the name stays in its folder: not "", "." or "..", and no "/", "\\" or NUL.
bool IsSafeName(const std::string& name);

// The path of a file in the local folder. A name that is "", "." or "..", or holds "/", "\\" or a NUL,
// is refused with a log line and std::invalid_argument (an empty folder name means the root).
std::filesystem::path LocalFilePath(const std::string& fileName, const std::string& folderName);

// The whole text of the file; std::nullopt when it does not exist. Creates the folder when missing.
// Throws on a read failure or a refused name.
std::optional<std::string> ReadTextFile(const std::string& fileName, const std::string& folderName);

// Whether text is empty or only white space.
bool IsBlankText(std::string_view text);

// The JSON document of the text as T; std::nullopt for no text, a blank text or "null".
// Throws nlohmann::json::exception on malformed JSON or JSON that does not fit T.
template <typename T>
std::optional<T> JsonDocumentFromText(const std::optional<std::string>& text) {
    if (!text || IsBlankText(*text)) return std::nullopt;
    const json::Json document = json::Json::parse(*text);
    if (document.is_null()) return std::nullopt;
    return document.template get<T>();
}

// The JSON document of a local file as T; std::nullopt for a missing file, a blank text or "null".
// Throws on a read failure, on malformed JSON and on JSON that does not fit T.
template <typename T>
std::optional<T> ReadJsonFromTextFile(const std::string& fileName, const std::string& folderName) {
    return JsonDocumentFromText<T>(ReadTextFile(fileName, folderName));
}

// The file that an "ms-appx:///" address names in the packaged assets ("ms-appx:///Assets/X" is the
// assets folder's "X"). Throws std::invalid_argument for any other address or one leaving the assets.
std::filesystem::path PackageFilePath(const std::string& filePath);

// The text of a packaged file; throws when it is missing or unreadable.
std::string ReadPackageTextFile(const std::string& filePath);

// The JSON document of a packaged file as T, read as ReadJsonFromTextFile reads; a missing file throws.
template <typename T>
std::optional<T> ReadJsonFromFilePath(const std::string& filePath) {
    return JsonDocumentFromText<T>(ReadPackageTextFile(filePath));
}

// Writes the whole text, creating the folder; false (with a log line) on failure.
bool SaveStringToTextFile(const std::string& text, const std::string& fileName, const std::string& folderName);
// As SaveStringToTextFile, with one second attempt at once when the first fails.
bool SaveStringToTextFileWithRetry(const std::string& text, const std::string& fileName, const std::string& folderName);

// Creates an empty file of that name in the local folder unless an item of that name exists;
// true when the item exists afterwards, false (nothing logged) on failure.
bool AddFileToLocal(const std::string& fileName);

// Deletes the file when it exists; an empty folder name means the local folder, a missing folder
// does nothing. Failures are logged.
void DeleteFile(const std::string& fileName, const std::string& folderName = {});

// Deletes the file or folder (with its content) of that name in the local folder; true also when
// there is none, false (nothing logged) on failure.
bool DeleteSelectedItem(const std::string& itemName);

// Deletes the advertisement-slot folder "AdTime".
bool DeleteZevazSchedule();
bool DeleteZevazScheduleWithRetry();

// Deletes every file and folder directly in folder whose name is not exactly one of itemList.
// Failures reach the caller.
void DeleteExtraFiles(const std::filesystem::path& folder, const std::vector<std::string>& itemList);

// Moves the file to the destination folder (created when missing) under the same name, replacing a
// file of that name there; false (nothing logged) when the file or its folder is missing or on failure.
bool MoveFile(const std::string& fileName, const std::string& folderName, const std::string& destinationfolderName);

// Deletes every item of the local folder, or only the item named exactly itemName when it is not
// blank. A failure is logged; items deleted before it stay deleted.
void ClearAppData(const std::string& itemName = {});

// Deletes the media folder "Content"; logs a failure, also when it does not exist.
void ClearContentData();

// The wipe of a reset: every local file and setting goes, except the settings that the store keeps
// ("APIBaseURL", "HoldOnboarding", "LumAppWidth", "LumAppHeight"), the client-generated device
// identifier and, with restoreCustomer, the customer code and id. Settings failures reach the caller.
void ClearAppDataAndSettings(bool restoreCustomer);

// The folder of that name in the temporary folder; std::nullopt when missing or on failure.
std::optional<std::filesystem::path> GetStorageFolder(const std::string& folderName);

// The text of fileName at the relative folderPath ("\\" or "/" separated) in the temporary folder;
// std::nullopt when missing, refused or on failure (nothing logged).
std::optional<std::string> GetStorageFile(const std::string& fileName, const std::string& folderPath);

// Deletes every folder of the temporary folder, then every file; stops at the first failure, logged.
void ClearTempFolderStorage();

// Writes the whole content to the file in the user's Documents folder; failures are logged.
void WriteTextInMyDocument(const std::string& fileName, const std::string& content);

// How extracted entries get their modes: as the process's umask gives them, or as an installed
// program tree has them (folders 0755, files 0644 with the execute bits the entry declares; never
// setuid, setgid or write for others), whatever the umask.
enum class EntryModes { Umask, Installed };

// Replaces the folder target with the entries of the zip archive, read up to its end record (bytes
// after it are ignored). Names use "/" or "\\"; an entry that is absolute, climbs out of target or
// is a link fails the extraction, as do entries whose declared sizes sum to more than the storage
// reserve leaves (BytesAboveStorageReserve) and an entry holding more than it declares; refusals are
// logged. Failures throw and leave no target folder behind.
void ExtractArchiveInto(const std::filesystem::path& archive, const std::filesystem::path& target,
                        EntryModes modes = EntryModes::Umask);

// Extracts the zip archive packageZipName of the local folder into a fresh "UpgradePackage" folder,
// its entries with the modes of an installed tree; an entry that would land outside that folder fails
// the extraction. False (logged) on failure, and no partial package is left behind.
bool GetUnZippedFile(const std::string& packageZipName);

}  // namespace lumora::LumUtility
