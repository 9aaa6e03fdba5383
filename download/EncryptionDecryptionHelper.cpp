/*
 * Encrypts and decrypts stored media files, and small buffers in memory, with AES-CBC. The
 * whole-file path chains the entire file as one padded message, while the chunked path runs each
 * full buffer through an unpadded transform by itself. Both file paths check the names, write
 * under a temporary name in the same folder and commit the output. The temporary is then moved
 * over the final name, except in EncryptFileToStorage, which returns its path for the caller to
 * place. The file operations and Decrypt turn exceptions into a logged false or none;
 * EncryptAesCBC and the two transform factories let them through.
 */
#include "download/EncryptionDecryptionHelper.h"

#include <string_view>

#include "download/ContentFiles.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"

namespace lumora::EncryptionDecryptionHelper {

namespace fs = std::filesystem;

namespace {

// Passes source through the transform in 1 MiB reads into one reused buffer; every read transforms
// the whole buffer, so a short last read carries the bytes the previous read left behind it.
void TransformBlocks(const fs::path& source, ContentFiles::OutputFile& output, AesCbcTransform& transform) {
    std::string buffer(BLOCK_SIZE, '\0');
    // Without padding, CBC takes only whole 16-byte blocks; the full buffer satisfies that for a
    // file of any length, so the output is a multiple of 1 MiB. A file of 1572864 bytes takes two
    // reads and gives 2097152 bytes.
    ContentFiles::ReadInto(source, buffer, [&](std::size_t) { output.Write(transform.Transform(buffer)); });
}

// Passes source through the transform as one message, in 1 MiB reads.
void TransformMessage(const fs::path& source, ContentFiles::OutputFile& output, AesCbcTransform& transform) {
    std::string buffer(BLOCK_SIZE, '\0');
    std::string transformed;
    // The transform belongs to the caller and may have been used before, so its chaining starts
    // anew ahead of the first byte.
    transform.Restart();
    ContentFiles::ReadInto(source, buffer, [&](std::size_t read) {
        transformed.clear();
        // Only the bytes of this read go in, so what a longer earlier read left in the buffer
        // stays out of the message.
        transform.Update(std::string_view(buffer).substr(0, read), transformed);
        output.Write(transformed);
    });
    transformed.clear();
    // The closing padded block comes from here. PKCS#7 adds 1 to 16 bytes, so a 32-byte file
    // becomes 48 bytes and an empty one 16.
    transform.Finish(transformed);
    output.Write(transformed);
}

// Decrypts folder/name block by block into folder/outputName, placed only once complete.
void DecryptBlocksToFile(const fs::path& folder, const std::string& name, const std::string& outputName,
                         AesCbcTransform transform) {
    ContentFiles::RequirePlainFileName(name);
    ContentFiles::RequirePlainFileName(outputName);
    const fs::path temporary = folder / ContentFiles::WritingName(outputName);
    ContentFiles::OutputFile output(temporary, ContentFiles::OutputFile::Mode::Truncate);
    TransformBlocks(folder / name, output, transform);
    output.Commit();
    // The move comes last: an exception in any step before it leaves an existing outputName as it
    // was.
    ContentFiles::ReplaceFile(temporary, folder / outputName);
}

}  // namespace

std::string EncryptAesCBC(const std::string& key, const std::string& iv, std::string_view buffer) {
    AesCbcTransform transform(key, iv, AesCbcTransform::Direction::Encrypt, AesCbcTransform::Padding::Pkcs7);
    return transform.Transform(buffer);
}

// The transform is built inside the try, so a key or IV it refuses is answered with none just like
// a buffer that does not decrypt; only the log tells the two apart.
std::optional<std::string> Decrypt(const std::string& key, const std::string& iv, std::string_view buffer) {
    try {
        AesCbcTransform transform(key, iv, AesCbcTransform::Direction::Decrypt, AesCbcTransform::Padding::Pkcs7);
        return transform.Transform(buffer);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "EncryptionDecryptionHelper.Decrypt");
        return std::nullopt;
    }
}

// Source and target may share a name because EncryptWholeFile reads the plain file to its end
// before it moves the encryption over it. Call it once per file: a second call would encrypt the
// encryption.
bool Encrypt(const std::string& fileName, const fs::path& folder) {
    return EncryptWholeFile(folder, fileName, fileName);
}

bool EncryptWholeFile(const fs::path& folder, const std::string& plainName, const std::string& encryptedName) {
    try {
        ContentFiles::RequirePlainFileName(plainName);
        ContentFiles::RequirePlainFileName(encryptedName);
        // Made before the output is opened, so a refused key ends the call with no file created or
        // truncated.
        AesCbcTransform transform = WholeFileEncryptor();
        // Written aside first, so that encryptedName is either the old file or the whole new one.
        const fs::path temporary = folder / ContentFiles::EncryptingName(encryptedName);
        ContentFiles::OutputFile output(temporary, ContentFiles::OutputFile::Mode::Truncate);
        TransformMessage(folder / plainName, output, transform);
        output.Commit();
        ContentFiles::ReplaceFile(temporary, folder / encryptedName);
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "EncryptionDecryptionHelper.EncryptAsync");
        return false;
    }
}

std::optional<fs::path> EncryptFileToStorage(const fs::path& folder, const std::string& name) {
    return EncryptFileToStorage(folder, name, name);
}

std::optional<fs::path> EncryptFileToStorage(const fs::path& folder, const std::string& plainName,
                                             const std::string& encryptedName) {
    try {
        ContentFiles::RequirePlainFileName(plainName);
        ContentFiles::RequirePlainFileName(encryptedName);
        // The result keeps this temporary name on return; a file already stored as encryptedName
        // is not touched here.
        const fs::path encrypted = folder / ContentFiles::EncryptingName(encryptedName);
        AesCbcTransform transform = GetCryptoTransform(true, {});
        ContentFiles::OutputFile output(encrypted, ContentFiles::OutputFile::Mode::Truncate);
        TransformBlocks(folder / plainName, output, transform);
        output.Commit();
        return encrypted;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "EncryptionDecryptionHelper.EncryptLargeFile");
        return std::nullopt;
    }
}

bool DecryptFileToStorage(const fs::path& folder, const std::string& name, const std::string& postfix) {
    try {
        DecryptBlocksToFile(folder, name, name + postfix, GetCryptoTransform(false, {}));
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "EncryptionDecryptionHelper.DecryptFileToStorage");
        return false;
    }
}

// True says that every block was transformed and the output placed, not that the password was the
// right one: unpadded CBC carries nothing to check a key against.
bool DecryptUSBFile(const fs::path& folder, const std::string& name, const std::string& password) {
    try {
        DecryptBlocksToFile(folder, name, "de_" + name, GetCryptoTransform(false, password));
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "EncryptionDecryptionHelper.DecryptUSBFile");
        return false;
    }
}

AesCbcTransform WholeFileEncryptor() {
    return AesCbcTransform(LumConstants::ENCRYPTION_PWD(), LumConstants::ENCRYPTION_SALT(),
                           AesCbcTransform::Direction::Encrypt, AesCbcTransform::Padding::Pkcs7);
}

// A password replaces only the key, never the IV. Encryption and decryption of one file therefore
// need the same pwd, with empty standing for the content key on both sides.
AesCbcTransform GetCryptoTransform(bool encrypt, const std::string& pwd) {
    const std::string key = pwd.empty() ? LumConstants::ENCRYPTION_PWD() : pwd;
    return AesCbcTransform(key, LumConstants::ENCRYPTION_SALT(),
                           encrypt ? AesCbcTransform::Direction::Encrypt : AesCbcTransform::Direction::Decrypt,
                           AesCbcTransform::Padding::None);
}

}  // namespace lumora::EncryptionDecryptionHelper
