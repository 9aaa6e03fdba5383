/*
 * Loads text settings from a JSON file and answers lookups from memory. Load reports problems
 * through WriteDiagnostic and falls back to an empty configuration, whereas Write throws when it
 * cannot finish. Changing the file does not affect a Configuration already loaded.
 */
#include "platform/Configuration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/DiagnosticLog.h"

namespace lumora::platform {

Configuration::Configuration(std::map<std::string, std::string> values) : values_(std::move(values)) {}

Configuration Configuration::Load(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        WriteDiagnostic("configuration file " + file.string() + " not found; secrets and service addresses are unset");
        return {};
    }
    const auto others = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
    // Mode 0644 shares the bits 0044 with the mask, so they are removed and 0600 remains; a file
    // at 0600 is left alone.
    if ((status.permissions() & others) != std::filesystem::perms::none) {
        WriteDiagnostic("configuration file " + file.string() + " was readable by others; made owner-only");
        std::filesystem::permissions(file, others, std::filesystem::perm_options::remove, error);
    }
    try {
        std::ifstream stream(file);
        const auto document = nlohmann::json::parse(stream);
        std::map<std::string, std::string> values;
        for (const auto& [name, value] : document.items()) {
            if (value.is_string()) {
                values.emplace(name, value.get<std::string>());
            } else {
                // One value of the wrong type costs only itself; the other settings still load.
                WriteDiagnostic("configuration value " + name + " is not text; ignored");
            }
        }
        return Configuration{std::move(values)};
    } catch (const std::exception& failure) {
        WriteDiagnostic("configuration file " + file.string() + " is malformed: " + failure.what());
        return {};
    }
}

void Configuration::Write(const std::filesystem::path& file, const std::map<std::string, std::string>& values) {
    std::filesystem::create_directories(file.parent_path());
    const std::string text = nlohmann::json(values).dump(2) + "\n";
    // The text goes to a neighbouring file that then replaces the target by rename, so a reader
    // finds either the old content or the new, and a failed write leaves the old file in place.
    auto temporary = file;
    temporary += ".tmp";
    // The mode is given at creation, so a newly made temporary file is owner-only before any
    // secret is in it.
    const int descriptor = ::open(temporary.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0) throw std::runtime_error("cannot write " + temporary.string());
    // A partial write counts as failure, and the data is flushed to disk before the rename can
    // expose it.
    const bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!written) throw std::runtime_error("cannot write " + temporary.string());
    std::filesystem::rename(temporary, file);
}

std::string Configuration::Value(const std::string& name) const {
    const auto found = values_.find(name);
    // A missing name and a value configured as empty text look the same here; Has tells them
    // apart.
    return found == values_.end() ? std::string{} : found->second;
}

bool Configuration::Has(const std::string& name) const { return values_.contains(name); }

}  // namespace lumora::platform
