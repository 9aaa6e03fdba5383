/*
 * Turns a plain download into its stored, encrypted file, either on request for one content or in
 * a pass over the ids still listed as pending. Both ways end in EncryptDownloadedContent. The pass
 * works out the format again from the plain file's size, and takes the presence of that file as
 * the sign that work is left. It gives way to a running download batch, and an atomic flag keeps
 * two passes apart.
 */
#include "download/ContentEncryption.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "download/ContentFiles.h"
#include "download/ContentIds.h"
#include "download/DownloadingHelper.h"
#include "download/EncryptionDecryptionHelper.h"
#include "download/LargeContentDecryption.h"
#include "download/PendingEncryptionList.h"
#include "download/StoredFormat.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"

namespace lumora::LumUtility {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> pendingEncryptionRunning{false};

// Encryptions that were being written when the player stopped.
void RemoveUnfinishedEncryptions(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !name.ends_with("_en")) continue;
        LogHelper::LogMessage("Removing the unfinished encryption " + name);
        ContentFiles::RemoveFile(entry.path());
    }
}

// True when the id no longer needs encrypting.
bool CompletePendingEncryption(const std::string& fileId, const fs::path& folder) {
    if (!ContentFiles::IsPlainFileName(fileId)) {
        // A refused name returns false, so it stays in the list and is logged again on the next
        // pass.
        LogHelper::LogMessage("Pending encryption of \"" + fileId + "\" refused: the name must stay in its folder");
        return false;
    }
    const fs::path plainFile = folder / ContentFiles::PlainName(fileId);
    // The plain file leaves its name only after the encryption has been placed, so an id without
    // one counts as done and drops off the list.
    if (!fs::exists(plainFile)) {
        LogHelper::LogMessage("Pending encryption of " + fileId + " is complete: no plain file is left");
        return true;
    }
    return EncryptDownloadedContent(fileId, StoresInChunks(fs::file_size(plainFile)));
}

}  // namespace

bool EncryptDownloadedContent(const std::string& fileId, bool large) {
    try {
        const fs::path folder = ContentFiles::Folder();
        const fs::path plainFile = folder / ContentFiles::PlainName(fileId);
        if (large) {
            // HandleLargeEncryptedFile decides the result and what becomes of the plain file, so
            // the removal and listing further down serve the whole-file format alone.
            return HandleLargeEncryptedFile(
                EncryptionDecryptionHelper::EncryptFileToStorage(folder, ContentFiles::PlainName(fileId), fileId),
                fileId, plainFile);
        }
        if (!EncryptionDecryptionHelper::EncryptWholeFile(folder, ContentFiles::PlainName(fileId), fileId))
            return false;
        // Only a successful encryption gets here. A crash before this line leaves both files, and
        // a later pass encrypts again from the plain one; a failed removal throws and counts as a
        // failed encryption.
        ContentFiles::RemoveFile(plainFile);
        if (const auto id = ContentIds::Parse(fileId)) ListStoredFormat(*id, false);
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.EncryptDownloadedContent");
        return false;
    }
}

bool EncryptPendingContents() {
    // The batch test comes first so that a pass turned away by it never sets the flag. The
    // exchange returns the old value, so of two passes starting together just one goes on.
    if (DownloadingHelper::IsDownloadingInProgress || pendingEncryptionRunning.exchange(true)) {
        LogHelper::LogMessage("Pending encryptions wait: a download batch or another pass is running");
        return false;
    }
    bool listed = false;
    try {
        const fs::path folder = ContentFiles::Folder();
        // Comes after the check above, because an encryption still being written by a batch looks
        // just like a leftover, and before this pass writes its own.
        RemoveUnfinishedEncryptions(folder);
        const std::vector<std::string> pending = PendingEncryptionList::ReadSetting();
        listed = !pending.empty();
        if (listed) {
            std::vector<std::string> remaining;
            for (const std::string& fileId : pending)
                if (!CompletePendingEncryption(fileId, folder)) remaining.push_back(fileId);
            // The list is rewritten once, after the loop. If the pass is cut short, the full old
            // list remains, and ids already finished are recognised by their missing plain file.
            PendingEncryptionList::WriteSetting(remaining, true);
        } else {
            SettingsHelper::RemoveLocalStorageKey(LumConstants::PENDING_ENCRYPTION_FILE_LIST);
        }
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.EncryptPendingContents");
        listed = false;
    }
    pendingEncryptionRunning = false;
    // True tells that there were ids to work on, even when each of them failed.
    return listed;
}

}  // namespace lumora::LumUtility
