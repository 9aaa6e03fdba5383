#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "download/AesCbcTransform.h"

// The two stored formats of the media files, AES-128-CBC under the configured content key and IV
// (their UTF-8 bytes): the whole file with PKCS#7 padding, and, for large files, independent 1 MiB
// blocks without padding, each started from the IV. Plain blocking functions; callers on the UI
// thread run them on the pool. Failures are logged and answered with false or none; no operation
// deletes a file on failure, and no output is ever left half written under its final name.
namespace lumora::EncryptionDecryptionHelper {

inline constexpr std::size_t BLOCK_SIZE = 1048576;

// The whole buffer encrypted with PKCS#7 padding. Throws on failure.
std::string EncryptAesCBC(const std::string& key, const std::string& iv, std::string_view buffer);
// The buffer decrypted with PKCS#7 padding; none, logged, when it does not decrypt.
std::optional<std::string> Decrypt(const std::string& key, const std::string& iv, std::string_view buffer);

// Replaces folder/fileName by its whole-file encryption under the content key.
bool Encrypt(const std::string& fileName, const std::filesystem::path& folder);
// The whole-file encryption of folder/plainName placed as folder/encryptedName; the plain file stays.
bool EncryptWholeFile(const std::filesystem::path& folder, const std::string& plainName,
                      const std::string& encryptedName);

// The chunked encryption of folder/name written to folder/name + "_en"; that file, or none.
std::optional<std::filesystem::path> EncryptFileToStorage(const std::filesystem::path& folder, const std::string& name);
// The chunked encryption of folder/plainName written to folder/encryptedName + "_en"; that file, or none.
std::optional<std::filesystem::path> EncryptFileToStorage(const std::filesystem::path& folder,
                                                          const std::string& plainName,
                                                          const std::string& encryptedName);

// The chunked file folder/name decrypted, block by block, into folder/name + postfix.
bool DecryptFileToStorage(const std::filesystem::path& folder, const std::string& name, const std::string& postfix);

// The chunked offline package folder/name decrypted into folder/"de_" + name with the password's
// UTF-8 bytes as key (16, 24 or 32 of them); an empty password means the content key.
bool DecryptUSBFile(const std::filesystem::path& folder, const std::string& name, const std::string& password);

// The whole-file encryption with PKCS#7 padding under the content key and IV.
AesCbcTransform WholeFileEncryptor();

// The block transform without padding: key = the UTF-8 bytes of pwd, or of the content key when pwd
// is empty; IV = the content IV. Throws for a key of another length than 16, 24 or 32 bytes.
AesCbcTransform GetCryptoTransform(bool encrypt, const std::string& pwd);

}  // namespace lumora::EncryptionDecryptionHelper
