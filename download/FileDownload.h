#pragma once

#include <memory>

#include "download/DownloadInfo.h"
#include "platform/Task.h"

namespace lumora::FileDownload {

// One attempt at one file of a batch: resumes "Content/<id>.part" by byte range (a whole answer to a
// range request starts the file again), digests and encrypts the plain bytes while they are stored
// (a resumed file from its first byte), checks the MD5 digest, hands documents to page rendering and
// places the encryption. Every outcome lands in the entry; nothing is thrown. UI thread.
platform::Task<void> Attempt(std::shared_ptr<DownloadInfo> item, bool isRetryingDownload);

}  // namespace lumora::FileDownload
