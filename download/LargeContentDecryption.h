#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Enumerations.h"
#include "foundation/LargeContent.h"
#include "platform/Clock.h"
#include "platform/Task.h"

// Videos of 1 GiB and more: stored in the chunked format under their content id, with a plain copy
// id + "_de" prepared shortly before a scheduled layout that plays them. The state of that copy is the
// flat setting "DEC_" + id. Blocking functions unless they return a Task; Tasks run on the UI thread.
namespace lumora::LumUtility {

// "LargeContentList/LargeContentList.txt", replaced whole; false (logged) on failure.
bool SaveLargeContents(const std::vector<LargeContent>& largeContents);
// The stored list; none when the file is missing, empty or unreadable (logged).
std::optional<std::vector<LargeContent>> GetLargeContents();
// The first entry of the stored list with that content id.
std::optional<LargeContent> GetLargeContent(std::int32_t contentId);

// Keeps the list in step with the format a content was just stored in: a video stored in chunks that
// the list lacks is added with the stored layouts that play it; a content stored whole is taken out,
// with its decryption state and plain copy. Any thread; failures are logged.
void ListStoredFormat(std::int32_t contentId, bool storedInChunks);

DecryptStatus GetDecryptStatus(std::int32_t contentId);
void UpdateDecryptStatus(std::int32_t contentId, DecryptStatus status);

// Places a finished chunked encryption: encryptedFile becomes the content id's file; the plain
// contentFile, flushed to the disk, becomes the copy for play (state DECRYPTED) when a layout that uses
// the content plays within 150 s, else it is removed and a decryption is scheduled (state
// NOT_DECRYPTED). False when there is no encrypted file or on failure (logged). May be called from any
// thread.
bool HandleLargeEncryptedFile(const std::optional<std::filesystem::path>& encryptedFile, const std::string& contentId,
                              const std::filesystem::path& contentFile);

// Whether a layout that uses the content plays now or starts within 150 seconds (server time).
bool IsLargeContentTime(std::int32_t contentId);
// The start of the first layout using the content that has not ended, less 100 to 139 random seconds.
std::optional<platform::LocalTime> GetLargeContentDecryptTime(std::int32_t contentId);
// Arms, on the UI thread, one decryption of the content at its decryption time. Any thread.
void SetContentDecryptTimer(std::int32_t contentId);

// Decrypts the content into id + "_de" when its state is NOT_DECRYPTED (DECRYPTING meanwhile,
// DECRYPTED and FileDecrypted after); any other state is only set to NOT_DECRYPTED. Text that is
// not a decimal id above 0 does nothing. UI thread.
platform::Task<void> DecryptLargeFileAndUpdateStatus(std::string contentId);

// Removes every "DEC_" setting whose id is not listed (all of them for none or an empty list).
void ClearUnusedDecryptionStatus(const std::optional<std::vector<std::int32_t>>& largeContentIds);

}  // namespace lumora::LumUtility
