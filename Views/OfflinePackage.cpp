/*
 * Takes one package file through decryption, extraction and reading to the files stored for one
 * device. The steps build on what the previous one left in the working folder: CopyAndDecrypt has
 * to return true before Extract, and Extract has to finish before the device queries and Read.
 * Read keeps texts in memory but media only as paths into the working folder, so Commit must run
 * while the object that produced the contents still exists. A password that does not fit is
 * reported as false, other failures as exceptions.
 */
#include "Views/OfflinePackage.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "download/EncryptionDecryptionHelper.h"
#include "foundation/DeviceRecords.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"

namespace lumora {
namespace fs = std::filesystem;

namespace {

using C = LumConstants;

// A missing file, or a folder of that name, gives no value, while an empty file gives an empty
// string. Callers that dereference the result at once do so only for names FilesOf has just
// listed.
std::optional<std::string> ReadIfPresent(const fs::path& file) {
    if (!fs::is_regular_file(file)) return std::nullopt;
    std::ifstream input(file, std::ios::binary);
    // The parentheses round the first iterator keep this line from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (input.bad()) throw std::system_error(errno, std::generic_category(), "reading " + file.filename().string());
    return text;
}

// Lists the regular files directly in the folder, in no particular order, and does not descend.
// The iterator throws when the folder does not exist, so callers test is_directory first.
std::vector<fs::path> FilesOf(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.is_regular_file()) files.push_back(item.path());
    return files;
}

// A wrong key turns the first block into noise; a right one shows the archive's first signature
// (a local entry, or the end record of an empty archive).
bool StartsAsArchive(const fs::path& file) {
    // Filled with zeros so that a file shorter than four bytes matches neither signature.
    std::string signature(4, '\0');
    std::ifstream(file, std::ios::binary).read(signature.data(), 4);
    return signature == std::string_view("PK\x03\x04", 4) || signature == std::string_view("PK\x05\x06", 4);
}

fs::path NewWorkingFolder() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
    // afterwards the string holds the real folder name.
    std::string pattern = (LumUtility::TemporaryFolder() / "offline-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "creating the import folder");
    return pattern;
}

}  // namespace

OfflinePackage::OfflinePackage(fs::path packageFile)
    : packageFile_(std::move(packageFile)), workingFolder_(NewWorkingFolder()) {
    std::string name = packageFile_.filename().string();
    // "week.zip.enc" is extracted into the folder "week.zip"; a name without the suffix is kept
    // whole.
    if (name.ends_with(".enc")) name.resize(name.size() - 4);
    extracted_ = workingFolder_ / name;
}

OfflinePackage::~OfflinePackage() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(workingFolder_, ignored);
}

bool OfflinePackage::CopyAndDecrypt(const std::string& password) {
    const std::string name = packageFile_.filename().string();
    fs::copy_file(packageFile_, workingFolder_ / name, fs::copy_options::overwrite_existing);
    if (!EncryptionDecryptionHelper::DecryptUSBFile(workingFolder_, name, password)) return false;
    // Without an ".enc" suffix the encrypted copy has the same path as extracted_, so it must be
    // gone before Extract fills that folder.
    fs::remove(workingFolder_ / name);
    if (!StartsAsArchive(workingFolder_ / ("de_" + name))) {
        LogHelper::LogMessage("OfflinePackage.CopyAndDecrypt: the package does not decrypt to an archive with this password");
        return false;
    }
    return true;
}

void OfflinePackage::Extract() {
    LumUtility::ExtractArchiveInto(workingFolder_ / ("de_" + packageFile_.filename().string()), extracted_);
}

std::optional<std::int32_t> OfflinePackage::OnboardingDeviceId() const {
    const std::string identifier = LumUtility::GetDeviceIdentifier();
    // The identifier becomes part of a path, so one that is no plain file name counts as having no
    // onboarding file.
    if (!LumUtility::IsSafeName(identifier + ".json")) return std::nullopt;
    const auto result =
        LumUtility::JsonDocumentFromText<OnBoardingResult>(ReadIfPresent(extracted_ / "onboarding" / (identifier + ".json")));
    return result ? result->deviceId : std::nullopt;
}

bool OfflinePackage::HasDeviceFolder(std::int32_t serverDeviceId) const {
    return fs::is_directory(extracted_ / "devices" / std::to_string(serverDeviceId));
}

// Const for the members only: the media files in the working folder are encrypted on the way.
OfflinePackage::Contents OfflinePackage::Read(std::int32_t serverDeviceId) const {
    const fs::path device = extracted_ / "devices" / std::to_string(serverDeviceId);
    Contents contents;
    contents.schedule = ReadIfPresent(device / "schedule.json");
    contents.hasLayoutFolder = fs::is_directory(device / "layout");
    if (contents.hasLayoutFolder) {
        // The stem becomes the display name, so "Lobby.json" is read as "Lobby" and committed as
        // "Layout_Lobby.txt".
        for (const auto& file : FilesOf(device / "layout"))
            contents.layouts.emplace_back(file.stem().string(), *ReadIfPresent(file));
    }
    const fs::path content = extracted_ / "content";
    contents.hasContentFolder = fs::is_directory(content);
    if (contents.hasContentFolder) {
        for (const auto& file : FilesOf(content)) {
            const std::string name = file.filename().string();
            if (file.extension().string().find(".json") != std::string::npos) {
                std::string text = *ReadIfPresent(file);
                // Parsed only to check the description and to get its id; the text is stored as it
                // came.
                const auto description = LumUtility::JsonDocumentFromText<LumLayoutContent>(text);
                if (!description || !description->result)
                    throw std::runtime_error("content description without result: " + name);
                contents.contents.emplace_back(description->result->contentId, std::move(text));
            } else {
                if (!EncryptionDecryptionHelper::Encrypt(name, content))
                    throw std::runtime_error("media not encrypted: " + name);
                contents.media.push_back(file);
            }
        }
    }
    // Optional, unlike a content description's result; Commit does not store it, so acting on it
    // is left to the caller.
    if (const auto configuration = ReadIfPresent(device / "deviceConfig.json"))
        contents.configuration = LumUtility::JsonDocumentFromText<LumDeviceConfigurations>(*configuration);
    return contents;
}

// Media go first and the schedule last, so a failure on the way throws before a new schedule is in
// place. What was stored before the failure stays.
void OfflinePackage::Commit(const Contents& contents) {
    const fs::path media = LumUtility::LocalFolder() / C::CONTENT_FOLDER_NAME;
    fs::create_directories(media);
    // The rename moves the file, so the same contents cannot be committed twice. It replaces a
    // file of that name and works only within one file system; "12.mp4" ends up as "12".
    for (const auto& file : contents.media) fs::rename(file, media / file.stem());
    for (const auto& [id, text] : contents.contents)
        if (!LumUtility::SaveStringToTextFile(text, "Content_" + std::to_string(id) + ".txt", C::JSON_FOLDER_NAME_FOR_CONTENT))
            throw std::runtime_error("content description not stored");
    for (const auto& [name, text] : contents.layouts)
        if (!LumUtility::SaveStringToTextFile(text, "Layout_" + name + ".txt", C::JSON_FOLDER_NAME_FOR_LAYOUT))
            throw std::runtime_error("layout not stored");
    if (contents.schedule && !LumUtility::SaveStringToTextFile(*contents.schedule, "Schedule.txt", C::JSON_FOLDER_NAME_FOR_SCHEDULE))
        throw std::runtime_error("schedule not stored");
}

}  // namespace lumora
