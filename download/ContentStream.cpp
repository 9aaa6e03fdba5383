/*
 * Opens a whole-file encrypted content by checking its id, reading the file into memory and
 * decrypting it there. The early returns use the defaults of ContentStream, no bytes and missing,
 * while a caught failure clears the missing flag.
 */
#include "download/ContentStream.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "download/ContentFiles.h"
#include "download/EncryptionDecryptionHelper.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"

namespace lumora::LumUtility {

namespace fs = std::filesystem;

ContentStream GetContentStream(const std::string& contentId) {
    if (IsBlankText(contentId)) return {};
    if (!ContentFiles::IsPlainFileName(contentId)) {
        LogHelper::LogMessage("refused content file name \"" + contentId + "\": it must stay in its folder");
        return {};
    }
    try {
        const fs::path file = ContentFiles::Folder() / contentId;
        std::error_code error;
        // A failed file_size returns the largest value, not 0, so the error code is tested too; a
        // file that vanishes between the two calls therefore counts as missing.
        if (!fs::is_regular_file(file, error) || fs::file_size(file, error) == 0 || error) return {};
        std::ifstream input(file, std::ios::binary);
        // The encrypted bytes stay in memory while they are decrypted, so a content needs room for
        // both forms at once.
        const std::string encrypted{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
        if (input.bad()) throw std::system_error(errno, std::generic_category(), "reading content " + contentId);
        return {EncryptionDecryptionHelper::Decrypt(LumConstants::ENCRYPTION_PWD(), LumConstants::ENCRYPTION_SALT(),
                                                    encrypted),
                false};
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.GetContentStream[Content Id: " + contentId + "]");
        // Not missing, so that a caller can tell a content that failed to open from one that is
        // absent.
        return {std::nullopt, false};
    }
}

}  // namespace lumora::LumUtility
