#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lumora::APIHelper {

// What a schedule pass asks of the download subsystem, which installs it at start-up. A service that
// is not installed is not called.
struct DownloadStateServices {
    // Marks the entries of the last download attempt that never finished as failed.
    std::function<void()> UpdateAbandonedDownloadInfoStatus;
    // Forgets the decryption state of every content that is not one of the listed large contents.
    std::function<void(const std::vector<std::int32_t>& largeContentIds)> ClearUnusedDecryptionStatus;
    // Whether the content's stored file is in the chunked format of large files; none when none is stored.
    std::function<std::optional<bool>(std::int32_t contentId)> IsStoredInChunks;
};

void InstallDownloadStateServices(DownloadStateServices services);
DownloadStateServices InstalledDownloadStateServices();

}  // namespace lumora::APIHelper
