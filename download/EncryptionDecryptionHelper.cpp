#include "download/EncryptionDecryptionHelper.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "download/ContentFiles.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"

namespace lumora::EncryptionDecryptionHelper {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::unique_ptr<std::FILE, FileCloser> OpenForReading(const fs::path& file) {
    std::unique_ptr<std::FILE, FileCloser> opened(std::fopen(file.c_str(), "rb"));
    if (!opened) throw std::system_error(errno, std::generic_category(), "opening " + file.filename().string());
    return opened;
}

std::string ReadWholeFile(const fs::path& file) {
    const auto opened = OpenForReading(file);
    std::string bytes(fs::file_size(file), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), opened.get()) != bytes.size())
        throw std::system_error(errno, std::generic_category(), "reading " + file.filename().string());
    return bytes;
}

// Writes target through a temporary file, so that target is either the old file or the whole new one.
void WriteReplacing(const fs::path& target, const fs::path& temporary, std::string_view bytes) {
    ContentFiles::OutputFile output(temporary, ContentFiles::OutputFile::Mode::Truncate);
    output.Write(bytes);
    output.Commit();
    ContentFiles::ReplaceFile(temporary, target);
}

// Passes source through the transform in 1 MiB reads into one reused buffer; every read transforms
// the whole buffer, so a short last read carries the bytes the previous read left behind it.
void TransformBlocks(const fs::path& source, ContentFiles::OutputFile& output, AesCbcTransform& transform) {
    const auto input = OpenForReading(source);
    std::string buffer(BLOCK_SIZE, '\0');
    for (;;) {
        const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), input.get());
        if (read == 0) {
            if (std::ferror(input.get()))
                throw std::system_error(errno, std::generic_category(), "reading " + source.filename().string());
            return;
        }
        output.Write(transform.Transform(buffer));
    }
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
    ContentFiles::ReplaceFile(temporary, folder / outputName);
}

}  // namespace

std::string EncryptAesCBC(const std::string& key, const std::string& iv, std::string_view buffer) {
    AesCbcTransform transform(key, iv, AesCbcTransform::Direction::Encrypt, AesCbcTransform::Padding::Pkcs7);
    return transform.Transform(buffer);
}

std::optional<std::string> Decrypt(const std::string& key, const std::string& iv, std::string_view buffer) {
    try {
        AesCbcTransform transform(key, iv, AesCbcTransform::Direction::Decrypt, AesCbcTransform::Padding::Pkcs7);
        return transform.Transform(buffer);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "EncryptionDecryptionHelper.Decrypt");
        return std::nullopt;
    }
}

bool Encrypt(const std::string& fileName, const fs::path& folder) {
    return EncryptWholeFile(folder, fileName, fileName);
}

bool EncryptWholeFile(const fs::path& folder, const std::string& plainName, const std::string& encryptedName) {
    try {
        ContentFiles::RequirePlainFileName(plainName);
        ContentFiles::RequirePlainFileName(encryptedName);
        const std::string encrypted = EncryptAesCBC(LumConstants::ENCRYPTION_PWD(), LumConstants::ENCRYPTION_SALT(),
                                                    ReadWholeFile(folder / plainName));
        WriteReplacing(folder / encryptedName, folder / ContentFiles::EncryptingName(encryptedName), encrypted);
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

bool DecryptUSBFile(const fs::path& folder, const std::string& name, const std::string& password) {
    try {
        DecryptBlocksToFile(folder, name, "de_" + name, GetCryptoTransform(false, password));
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "EncryptionDecryptionHelper.DecryptUSBFile");
        return false;
    }
}

AesCbcTransform GetCryptoTransform(bool encrypt, const std::string& pwd) {
    const std::string key = pwd.empty() ? LumConstants::ENCRYPTION_PWD() : pwd;
    return AesCbcTransform(key, LumConstants::ENCRYPTION_SALT(),
                           encrypt ? AesCbcTransform::Direction::Encrypt : AesCbcTransform::Direction::Decrypt,
                           AesCbcTransform::Padding::None);
}

}  // namespace lumora::EncryptionDecryptionHelper
