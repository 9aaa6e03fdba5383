/*
 * Reads and writes settings in the application context's container, either as flat values or as
 * entries of two named composites. A flag picks the composite, and changes to one go through an
 * update callback, while reads search a copy of the whole composite.
 */
#include "foundation/SettingsHelper.h"

#include <stdexcept>

#include "foundation/LumConstants.h"
#include "platform/AppContext.h"

namespace lumora {

namespace {

platform::SettingsContainer& Container() { return platform::AppContext::Current().Settings(); }

const char* CompositeName(bool isEditable) {
    return isEditable ? LumConstants::EDITABLE_SETTING : LumConstants::NON_EDITABLE_SETTING;
}

void RequireKey(const std::string& key) {
    // Guards the composite entries only; the flat-value methods pass their key on unchecked.
    if (key.empty()) throw std::invalid_argument("key");
}

}  // namespace

SettingComposite SettingsHelper::EditableSettings() { return Container().GetComposite(CompositeName(true)); }

SettingComposite SettingsHelper::NonEditableSettings() { return Container().GetComposite(CompositeName(false)); }

void SettingsHelper::AddSetting(const std::string& key, const SettingScalar& value, bool isEditable) {
    RequireKey(key);
    Container().UpdateComposite(CompositeName(isEditable), [&](SettingComposite& composite) {
        // Overwrites an existing entry, so adding the same key twice leaves the later value.
        composite.insert_or_assign(key, value);
    });
}

void SettingsHelper::RemoveSetting(const std::string& key, bool isEditable) {
    RequireKey(key);
    // Erasing a key that is not there changes nothing and raises no error.
    Container().UpdateComposite(CompositeName(isEditable), [&](SettingComposite& composite) { composite.erase(key); });
}

OptionalSetting SettingsHelper::ReadSetting(const std::string& key, bool isEditable) {
    RequireKey(key);
    // Held in a local because the iterator found below points into it.
    const SettingComposite composite = isEditable ? EditableSettings() : NonEditableSettings();
    const auto found = composite.find(key);
    if (found == composite.end()) return std::nullopt;
    return platform::ToSetting(found->second);
}

OptionalSetting SettingsHelper::GetLocalStorageValue(const std::string& key) { return Container().Get(key); }

void SettingsHelper::SaveLocalStorageValue(const std::string& key, const SettingValue& value) {
    Container().Set(key, value);
}

bool SettingsHelper::RemoveLocalStorageKey(const std::string& key) { return Container().Remove(key); }

}  // namespace lumora
