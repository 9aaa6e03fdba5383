#pragma once

#include <string>

// The third-party apps' versions as the server learns them. Blocking parts run on the pool.
namespace lumora::APIHelper {

// PUTs the stored version list to "/tpa/versions"; true without a request when the list is empty,
// else whether an answer came back. Failures are logged.
bool UploadTPAVersion();

// Records the version an app reported and, 2 s later, reports the list; nothing for a blank version.
// Returns at once (the work runs on the pool).
void SaveTPAVersionAndUpload(int tpaId, std::string tpaVersion);

}  // namespace lumora::APIHelper
