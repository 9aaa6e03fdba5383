#pragma once

#include <optional>
#include <string>

// The value conversions of the settings flyout: what a setting row, a status text or a size shows.
namespace lumora::Converter {

// The label of a settings key; empty for any other key.
struct SettingDisplayKeyConverter {
    static std::string Convert(const std::string& key);
};

// A date-time value as its time of day "HH:mm:ss"; "True"/"False" (any case) as "ON"/"OFF"; any
// other value unchanged.
struct SettingKeyValueConverter {
    static std::string Convert(const std::string& value);
};

// The colour of a connection status: "Connected." green, "Disconnected." red, anything else blue.
struct ForegroundColorConverter {
    static std::string Convert(const std::optional<std::string>& status);
};

struct BoolToVisibilityConverter {
    static bool Convert(bool value) { return value; }
};

// Whether a text is worth showing: not empty or blank.
struct TextToVisibilityConverter {
    static bool Convert(const std::string& text);
};

// The width of a column beside a text: "auto" for an empty or blank text, else "0.3*".
struct AutoWidthConverter {
    static std::string Convert(const std::string& text);
};

// The font size for a grid of the given width and height, for a superscript sign or for body text.
struct FontSizeConverter {
    static constexpr const char* kSuperscriptSign = "superscriptSign";
    static double Convert(double width, double height, const std::string& parameter);
};

}  // namespace lumora::Converter
