#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace lumora::platform {

// What one entry of a composite setting holds.
using SettingScalar = std::variant<std::string, std::int32_t, double, bool>;
// A small map stored, read and replaced as one setting.
using SettingComposite = std::map<std::string, SettingScalar>;
// What one setting holds.
using SettingValue = std::variant<std::string, std::int32_t, double, bool, SettingComposite>;
// A setting as read: no value when the key was never written or was removed.
using OptionalSetting = std::optional<SettingValue>;

OptionalSetting ToSetting(const std::optional<SettingScalar>& scalar);
std::optional<SettingScalar> ToScalar(const OptionalSetting& value);

// The readers' conversions: an absent value gives the empty text, 0 or false; text is parsed
// the invariant way ("True"/"true", "12", "1.5"), and text that does not parse gives the default.
std::string ToText(const OptionalSetting& value);
std::int32_t ToInt32(const OptionalSetting& value);
double ToDouble(const OptionalSetting& value);
bool ToBoolean(const OptionalSetting& value);

}  // namespace lumora::platform
