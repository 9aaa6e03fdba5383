#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/SettingValue.h"

namespace SQLite {
class Database;
}

namespace lumora::platform {

// The local-settings container: a persistent map from keys to small typed values, shared live
// with the companion process. Nothing is cached: every read sees the last committed write of any
// thread or process. Every write is atomic and durable.
class SettingsContainer {
public:
    explicit SettingsContainer(std::filesystem::path file);
    ~SettingsContainer();
    SettingsContainer(const SettingsContainer&) = delete;
    SettingsContainer& operator=(const SettingsContainer&) = delete;

    OptionalSetting Get(const std::string& key) const;
    void Set(const std::string& key, const SettingValue& value);
    // True when a value was removed.
    bool Remove(const std::string& key);
    std::vector<std::string> Keys() const;
    // Removes every entry whose key is not kept.
    void RemoveAllExcept(const std::set<std::string>& kept);

    // The composite under key, stored empty first when absent. Throws std::bad_variant_access
    // when the key holds something else.
    SettingComposite GetComposite(const std::string& key);
    // Reads, changes and stores the composite under key as one transaction, so changes of
    // different threads and processes never overwrite each other.
    SettingComposite UpdateComposite(const std::string& key, const std::function<void(SettingComposite&)>& change);

    const std::filesystem::path& File() const { return file_; }

private:
    void Open();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::unique_ptr<SQLite::Database> database_;
};

}  // namespace lumora::platform
