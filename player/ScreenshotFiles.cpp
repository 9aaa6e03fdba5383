/*
 * Turns a grabbed picture into a PNG file under the local folder and supplies the time text for
 * its name, with failures thrown to the caller.
 */
#include "player/ScreenshotFiles.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "foundation/AtomicFileWriter.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"

namespace lumora::ScreenshotFiles {

std::string ServerNowForFileName() {
    std::string text = LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow());
    // The hyphens and colons become underscores, since a colon is not allowed in a Windows file
    // name.
    std::ranges::replace(text, '-', '_');
    std::ranges::replace(text, ':', '_');
    return text;
}

void Save(const ScreenPicture& picture, const char* folderName, const std::string& fileName) {
    if (!LumUtility::IsSafeName(fileName)) throw std::invalid_argument("unsafe screenshot name " + fileName);
    const std::string png = picture.EncodePng();
    // Checked before the folder is touched, so a failed encoding leaves no empty file behind.
    if (png.empty()) throw std::runtime_error("the screenshot " + fileName + " could not be encoded");
    const std::filesystem::path folder = LumUtility::LocalFolder() / folderName;
    std::filesystem::create_directories(folder);
    WriteFileAtomicallyMarked(folder / fileName, png);
}

}  // namespace lumora::ScreenshotFiles
