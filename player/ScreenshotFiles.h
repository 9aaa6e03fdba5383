#pragma once

#include <string>

#include "player/ScreenPicture.h"

namespace lumora::ScreenshotFiles {

// The server now as a screenshot name carries it: "yyyy_MM_dd HH_mm_ss".
std::string ServerNowForFileName();

// Writes the picture as a PNG file of that name into the folder of the local folder (created when
// missing). It is written under a name that marks it as being written and then renamed, so a reader
// of the folder never takes a part of a picture. Blocking; throws on failure.
void Save(const ScreenPicture& picture, const char* folderName, const std::string& fileName);

}  // namespace lumora::ScreenshotFiles
