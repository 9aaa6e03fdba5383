#pragma once

#include <filesystem>
#include <string>

namespace lumora {

// What a download is announced as; a partial copy is resumed only for the same one.
struct DownloadIdentity {
    std::string version;
    std::string digest;
};

// Downloads url into target, resuming what an earlier attempt at the same target and identity left
// in "<target>.part" (the identity it was started for is kept beside it in "<target>.part.id"); a
// partial copy of anything else is dropped and the download starts over. The partial copy becomes
// target only once it is whole. False, with a log line under logContext, when the transfer stopped
// (the partial copy stays for the next attempt). Blocking: run it on the pool.
bool DownloadResumable(const std::string& url, const std::filesystem::path& target, const DownloadIdentity& identity,
                       const std::string& logContext);

}  // namespace lumora
