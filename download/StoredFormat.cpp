/*
 * Tells the two formats apart by comparing the stored size with the current large-file limit, and
 * asks for the decryption state only when both are equal.
 */
#include "download/StoredFormat.h"

#include <filesystem>
#include <system_error>

#include "download/ContentFiles.h"
#include "download/ContentIds.h"
#include "download/DownloadLimits.h"
#include "download/LargeContentDecryption.h"

namespace lumora::LumUtility {

bool StoresInChunks(std::uint64_t plainSize) { return plainSize >= CurrentDownloadLimits().largeFileSize; }

std::optional<bool> IsStoredInChunks(std::string_view fileId) {
    if (!ContentFiles::IsPlainFileName(fileId)) return std::nullopt;
    std::error_code error;
    const auto size = std::filesystem::file_size(ContentFiles::Folder() / fileId, error);
    // An empty file counts as not stored, just like a missing or unreadable one.
    if (error || size == 0) return std::nullopt;
    const std::uint64_t largeFileSize = CurrentDownloadLimits().largeFileSize;
    if (size != largeFileSize) return size > largeFileSize;
    // At exactly the limit, a name that is no content id counts as stored whole.
    const auto id = ContentIds::Parse(fileId);
    return id && GetDecryptStatus(*id) != DecryptStatus::NA;
}

}  // namespace lumora::LumUtility
