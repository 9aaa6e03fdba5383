#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace lumora::platform {

// Secrets and service addresses that are not compiled into the player: a JSON object of text
// values in an owner-only file.
class Configuration {
public:
    Configuration() = default;
    explicit Configuration(std::map<std::string, std::string> values);

    // A missing or unreadable file gives an empty configuration and a diagnostic line; a file
    // that others may read is made owner-only first.
    static Configuration Load(const std::filesystem::path& file);
    // Writes an owner-only file (tests and the demo set-up).
    static void Write(const std::filesystem::path& file, const std::map<std::string, std::string>& values);

    // Empty text when the value is not configured.
    std::string Value(const std::string& name) const;
    bool Has(const std::string& name) const;

private:
    std::map<std::string, std::string> values_;
};

}  // namespace lumora::platform
