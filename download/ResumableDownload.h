#pragma once

#include <filesystem>
#include <string>

namespace lumora {

// Downloads url into target, resuming what an earlier attempt left in "<target>.part"; the partial
// copy becomes target only once it is whole. False, with a log line under logContext, when the
// transfer stopped (the partial copy stays for the next attempt). Blocking: run it on the pool.
bool DownloadResumable(const std::string& url, const std::filesystem::path& target, const std::string& logContext);

}  // namespace lumora
