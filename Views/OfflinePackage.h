#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Config.h"

namespace lumora {

// One import attempt of an offline package: its own working folder under the temporary folder
// (removed with the object, so two imports never meet), the package copied and decrypted there,
// extracted, and read into what the device will store. Nothing of the device is touched until
// Commit. Blocking; run on the pool.
class OfflinePackage {
public:
    // What the package holds for one device, checked and with its media already encrypted.
    struct Contents {
        std::optional<std::string> schedule;
        bool hasLayoutFolder = false;
        std::vector<std::pair<std::string, std::string>> layouts;  // display name, text
        bool hasContentFolder = false;
        std::vector<std::pair<std::int32_t, std::string>> contents;  // content id, text
        std::vector<std::filesystem::path> media;                    // encrypted, stored under their stems
        std::optional<LumDeviceConfigurations> configuration;
    };

    explicit OfflinePackage(std::filesystem::path packageFile);
    ~OfflinePackage();
    OfflinePackage(const OfflinePackage&) = delete;
    OfflinePackage& operator=(const OfflinePackage&) = delete;

    // Copies the package into the working folder and decrypts it with the password; false when it
    // does not decrypt to an archive. Throws when the package cannot be copied.
    bool CopyAndDecrypt(const std::string& password);
    // Extracts the decrypted archive; throws when it is damaged or an entry would land outside.
    void Extract();
    // The server device id the package's onboarding file gives this device; none without one.
    std::optional<std::int32_t> OnboardingDeviceId() const;
    bool HasDeviceFolder(std::int32_t serverDeviceId) const;
    // Reads and checks everything for the device and encrypts the media; throws on bad content.
    Contents Read(std::int32_t serverDeviceId) const;
    // Stores the schedule, layouts, content descriptions and media where synchronisation stores them.
    static void Commit(const Contents& contents);

private:
    std::filesystem::path packageFile_;
    std::filesystem::path workingFolder_;
    std::filesystem::path extracted_;
};

}  // namespace lumora
