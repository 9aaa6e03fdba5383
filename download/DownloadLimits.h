#pragma once

#include <chrono>
#include <cstdint>

namespace lumora {

// The download pipeline's thresholds. The defaults are the player's; tests lower them.
struct DownloadLimits {
    // From this size on a file is stored in the chunked format and gets a plain copy before play; a
    // whole number of AES blocks (16 bytes), so that the stored size tells the format.
    std::uint64_t largeFileSize = 1073741824;
    // A transfer that receives nothing for this long is cut ("Connection lost.").
    std::chrono::milliseconds stallLimit{std::chrono::seconds{20}};
};

DownloadLimits CurrentDownloadLimits();

// Installs other limits for a scope (tests).
class ScopedDownloadLimits {
public:
    explicit ScopedDownloadLimits(DownloadLimits limits);
    ~ScopedDownloadLimits();
    ScopedDownloadLimits(const ScopedDownloadLimits&) = delete;
    ScopedDownloadLimits& operator=(const ScopedDownloadLimits&) = delete;

private:
    DownloadLimits previous_;
};

}  // namespace lumora
