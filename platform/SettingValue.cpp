/*
 * Converts settings between their variants and to plain values, giving a default instead of
 * throwing when the type or text does not fit. The readers test the held type one alternative at a
 * time, and what no branch takes, such as a composite, falls through to the default. Numbers go
 * through locale-independent conversions, so the same text reads alike under any locale.
 */
#include "platform/SettingValue.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace lumora::platform {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The whole trimmed text must be a number: " 1.5 " gives 1.5, while "1.5x" stops before its end
// and gives nothing.
std::optional<double> ParseDouble(const std::string& text) {
    const std::string trimmed = Trimmed(text);
    double parsed = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), parsed);
    if (error != std::errc{} || end != trimmed.data() + trimmed.size() || trimmed.empty()) return std::nullopt;
    return parsed;
}

// Rounds halves to even under the default rounding mode, so 2.5 gives 2 and 3.5 gives 4. NaN gives
// 0 and values outside the range give its nearest end; these checks must precede the cast, which
// is undefined for a double that does not fit.
std::int32_t ClampToInt32(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::nearbyint(value);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

std::string FormatDouble(double value) {
    char buffer[64];
    // Without a precision to_chars writes the shortest text that parses back to the same double,
    // so 0.1 becomes "0.1".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc{} ? std::string(buffer, end) : std::string{};
}

}  // namespace

OptionalSetting ToSetting(const std::optional<SettingScalar>& scalar) {
    if (!scalar) return std::nullopt;
    return std::visit([](const auto& held) { return SettingValue{held}; }, *scalar);
}

std::optional<SettingScalar> ToScalar(const OptionalSetting& value) {
    if (!value) return std::nullopt;
    return std::visit(
        [](const auto& held) -> std::optional<SettingScalar> {
            // A composite has no scalar form and gives none, just as an absent value does.
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, SettingComposite>) {
                return std::nullopt;
            } else {
                return SettingScalar{held};
            }
        },
        *value);
}

std::string ToText(const OptionalSetting& value) {
    if (!value) return {};
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
    if (const auto* number = std::get_if<std::int32_t>(&*value)) return std::to_string(*number);
    if (const auto* real = std::get_if<double>(&*value)) return FormatDouble(*real);
    if (const auto* flag = std::get_if<bool>(&*value)) return *flag ? "True" : "False";
    return {};
}

std::int32_t ToInt32(const OptionalSetting& value) {
    if (!value) return 0;
    if (const auto* number = std::get_if<std::int32_t>(&*value)) return *number;
    if (const auto* real = std::get_if<double>(&*value)) return ClampToInt32(*real);
    if (const auto* flag = std::get_if<bool>(&*value)) return *flag ? 1 : 0;
    if (const auto* text = std::get_if<std::string>(&*value)) {
        // Text must be an integer as a whole: "12" gives 12, but "1.5" gives 0, although the
        // double 1.5 would round to 2. A number too large for 32 bits also gives 0.
        const std::string trimmed = Trimmed(*text);
        std::int32_t parsed = 0;
        const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), parsed);
        if (error == std::errc{} && end == trimmed.data() + trimmed.size() && !trimmed.empty()) return parsed;
    }
    return 0;
}

double ToDouble(const OptionalSetting& value) {
    if (!value) return 0;
    if (const auto* real = std::get_if<double>(&*value)) return *real;
    if (const auto* number = std::get_if<std::int32_t>(&*value)) return *number;
    if (const auto* flag = std::get_if<bool>(&*value)) return *flag ? 1 : 0;
    if (const auto* text = std::get_if<std::string>(&*value)) return ParseDouble(*text).value_or(0);
    return 0;
}

bool ToBoolean(const OptionalSetting& value) {
    if (!value) return false;
    if (const auto* flag = std::get_if<bool>(&*value)) return *flag;
    if (const auto* number = std::get_if<std::int32_t>(&*value)) return *number != 0;
    if (const auto* real = std::get_if<double>(&*value)) return *real != 0;
    if (const auto* text = std::get_if<std::string>(&*value)) {
        std::string lowered = Trimmed(*text);
        // tolower is undefined for most negative values, so each char passes through unsigned char
        // first.
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The text "1" therefore gives false, although the integer 1 gives true.
        return lowered == "true";
    }
    return false;
}

}  // namespace lumora::platform
