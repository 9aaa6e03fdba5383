#pragma once

#include <string>

#include "control/AppUpgradePackage.h"

// The third-party apps' registry, packages and versions as the server offers and learns them.
// Blocking parts run on the pool.
namespace lumora::APIHelper {

// Replaces the stored registry with the server's apps; an answer without apps keeps it. Failures are logged.
void GetAllTPAInfos();

// Downloads each offered package whose version differs from the recorded one, unpacks it and hands
// it to the companion for its app's content folder; only a package handed over is recorded as
// installed. The version list is stored after the last package. Failures are logged and end the pass.
void GetAllTPAPackages();

// Downloads the package as "<tpappId>.zip" into "TPAPackagesZip" (resuming a partial copy); true when
// it is whole and its MD5 digest matches, else false, and a mismatching file is deleted. Failures throw.
bool DownloadTPAPackage(const LumPackage& item);

// PUTs the stored version list to "/tpa/versions"; true without a request when the list is empty,
// else whether an answer came back. Failures are logged.
bool UploadTPAVersion();

// The whole pass on the pool: the registry, the packages, then the version report. Returns at once.
// Passes that overlap take turns at the version list, as do the versions the apps report.
void GetAndSaveTPAPackage();

// Records the version an app reported and, 2 s later, reports the list; nothing for a blank version.
// Returns at once (the work runs on the pool).
void SaveTPAVersionAndUpload(int tpaId, std::string tpaVersion);

}  // namespace lumora::APIHelper
