#pragma once

#include <string>

#include "platform/SettingValue.h"

namespace lumora {

using platform::OptionalSetting;
using platform::SettingComposite;
using platform::SettingScalar;
using platform::SettingValue;

// The local-settings store: flat values by key, and the two composite values "EditableSetting"
// and "NonEditableSetting", each replaced whole on every change. Nothing is cached; every call
// reaches the store afresh. Failures reach the caller.
class SettingsHelper {
public:
    static SettingComposite EditableSettings();
    static SettingComposite NonEditableSettings();

    static void AddSetting(const std::string& key, const SettingScalar& value, bool isEditable);
    static void RemoveSetting(const std::string& key, bool isEditable);
    static OptionalSetting ReadSetting(const std::string& key, bool isEditable);

    static OptionalSetting GetLocalStorageValue(const std::string& key);
    static void SaveLocalStorageValue(const std::string& key, const SettingValue& value);
    static bool RemoveLocalStorageKey(const std::string& key);
};

}  // namespace lumora
