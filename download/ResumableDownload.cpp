#include "download/ResumableDownload.h"

#include <system_error>

#include "download/MediaTransfer.h"
#include "foundation/LogHelper.h"

namespace lumora {

namespace fs = std::filesystem;

bool DownloadResumable(const std::string& url, const fs::path& target, const std::string& logContext) {
    const fs::path partial = fs::path(target).concat(".part");
    std::error_code error;
    const auto stored = fs::exists(partial, error) ? fs::file_size(partial, error) : 0;
    MediaTransferRequest request;
    request.url = url;
    request.target = partial;
    request.offset = error ? 0 : stored;
    MediaTransferResult result = TransferMedia(request);
    if (result.end == TransferEnd::RangeRefused) {
        fs::remove(partial, error);
        request.offset = 0;
        result = TransferMedia(request);
    }
    if (result.end != TransferEnd::Complete) {
        LogHelper::LogMessage(logContext + ": the package download stopped: " + result.failureMessage);
        return false;
    }
    fs::rename(partial, target);
    return true;
}

}  // namespace lumora
