#pragma once

#include <string>

// Puts verified downloads into their stored, encrypted form. The plain download "Content/<id>.part"
// stays until its encryption has been placed under the id, so a step cut short by a crash is
// repeated from the plain bytes: no file is encrypted twice and no part-written encryption is ever
// taken for the content. Blocking; run on the pool.
namespace lumora::LumUtility {

// Encrypts "Content/<fileId>.part" (whole, or in 1 MiB blocks when large), places the result as
// "Content/<fileId>" and removes the plain file (a large one may become the copy for play instead).
// True when placed; failures are logged and leave the plain file for a later attempt.
bool EncryptDownloadedContent(const std::string& fileId, bool large);

// Completes the encryptions listed in "pendingEncryptionFileList" that an interrupted batch left
// behind; ids that still fail stay listed. Removes encryptions that a crash left half written.
// True when the list was not empty. Does nothing (false) while a download batch runs.
bool EncryptPendingContents();

}  // namespace lumora::LumUtility
