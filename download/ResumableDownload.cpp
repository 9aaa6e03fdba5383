/*
 * Downloads by way of a partial copy and an owner note beside it, so that an interrupted download
 * can continue later. The note is settled before any byte is fetched; then TransferMedia appends
 * from the partial copy's size. The digest serves here only as part of that note.
 */
#include "download/ResumableDownload.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "download/MediaTransfer.h"
#include "foundation/AtomicFileWriter.h"
#include "foundation/LogHelper.h"
#include "foundation/TextCase.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

}  // namespace

bool DownloadResumable(const std::string& url, const fs::path& target, const DownloadIdentity& identity,
                       const std::string& logContext) {
    const fs::path partial = fs::path(target).concat(".part");
    const fs::path owner = fs::path(target).concat(".part.id");
    const std::string ownerText =
        target.filename().string() + "\n" + identity.version + "\n" + AsciiLowerCase(identity.digest) + "\n";
    std::error_code error;
    // A missing note reads as empty text, which never matches. The old partial copy goes before
    // the new note is written, so a crash in between cannot leave old bytes under the new
    // identity.
    if (ReadText(owner) != ownerText) {
        fs::remove(partial, error);
        try {
            WriteFileAtomically(owner, ownerText);
        } catch (const std::exception& failure) {
            LogHelper::ExceptionLogging(failure, logContext);
            return false;
        }
    }
    const auto stored = fs::exists(partial, error) ? fs::file_size(partial, error) : 0;
    MediaTransferRequest request;
    request.url = url;
    request.target = partial;
    request.offset = error ? 0 : stored;
    MediaTransferResult result = TransferMedia(request);
    // The server has nothing from this offset on, for instance because the partial copy is already
    // as long as the file. One fresh attempt from 0 follows.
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
    fs::remove(owner, error);
    return true;
}

}  // namespace lumora
