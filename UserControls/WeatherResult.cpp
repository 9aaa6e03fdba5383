/*
 * Read copies the fields it knows from the parsed answer into a WeatherResult, turning kelvin into
 * degrees Celsius. A field that is missing or of the wrong type is skipped, so the result keeps
 * its initial value and a partial answer still gives a usable result. The icon address and the
 * background are derived last, from the icon and description read before.
 */
#include "UserControls/WeatherResult.h"

#include "foundation/LumConstants.h"
#include "foundation/TextCase.h"
#include "foundation/TextFormat.h"

namespace lumora::WeatherAnswer {

namespace {

constexpr double kKelvinAtZeroCelsius = 273.15;

// The pointer leads into the object passed in and is valid only as long as that is. Null covers
// both a missing key and a value that is no object.
const json::Json* Member(const json::Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Types are checked before get, which would throw on a mismatch. A number written as a string,
// such as "81", is not accepted for a numeric field.
template <typename T>
void ReadInto(const json::Json& object, const char* key, T& target) {
    const json::Json* value = Member(object, key);
    if (value == nullptr) return;
    if constexpr (std::is_same_v<T, std::string>) {
        if (value->is_string()) target = value->get<std::string>();
    } else {
        if (value->is_number()) target = value->get<T>();
    }
}

void ReadCelsius(const json::Json& object, const char* key, double& target) {
    const json::Json* value = Member(object, key);
    // 293.15 K becomes 20 degrees.
    if (value != nullptr && value->is_number()) target = value->get<double>() - kKelvinAtZeroCelsius;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

WeatherResult Read(const json::Json& answer, const std::string& iconPattern) {
    WeatherResult result;
    ReadInto(answer, "dt", result.Date);
    ReadInto(answer, "name", result.City);
    ReadInto(answer, "id", result.CityId);
    if (const json::Json* sys = Member(answer, "sys")) ReadInto(*sys, "country", result.Country);
    // Only the first entry is used; the check for an empty array must come before front, which
    // needs an element.
    if (const json::Json* weather = Member(answer, "weather"); weather && weather->is_array() && !weather->empty()) {
        const json::Json& first = weather->front();
        ReadInto(first, "main", result.Title);
        ReadInto(first, "description", result.Description);
        ReadInto(first, "icon", result.Icon);
    }
    if (const json::Json* main = Member(answer, "main")) {
        ReadCelsius(*main, "temp", result.Temp);
        ReadCelsius(*main, "temp_max", result.TempMax);
        ReadCelsius(*main, "temp_min", result.TempMin);
        ReadInto(*main, "humidity", result.Humidity);
    }
    if (const json::Json* wind = Member(answer, "wind")) ReadInto(*wind, "speed", result.WindSpeed);
    // Icon "10d" goes into the pattern as "10d.png". Without an icon or a pattern the address is
    // left unset.
    if (!result.Icon.empty() && !iconPattern.empty()) result.IconUri = FormatText(iconPattern, {result.Icon + ".png"});
    result.BackgroundImageUri = BackgroundImageFor(result.Description);
    return result;
}

// The first match wins, so the order of the tests matters: "Overcast clouds" contains "cloud" and
// takes the warm picture before the overcast tests are reached, and "partly sunny" is caught
// before plain "sun". An empty description gets the default picture.
std::string BackgroundImageFor(const std::string& description) {
    const std::string text = AsciiLowerCase(description);
    if (Contains(text, "haze")) return LumConstants::WEATHER_BG_IMAGE_DEFAULT;
    if (Contains(text, "fog")) return LumConstants::WEATHER_BG_IMAGE_FOG;
    if (Contains(text, "rain")) return LumConstants::WEATHER_BG_IMAGE_RAIN;
    if (Contains(text, "partly sun") || Contains(text, "cloud")) return LumConstants::WEATHER_BG_IMAGE_SUN_CLOUD_WARM;
    // Has to precede the plain overcast test, which would match this text too.
    if (Contains(text, "overcast") && Contains(text, "cool")) return LumConstants::WEATHER_BG_IMAGE_DEFAULT;
    if (Contains(text, "overcast")) return LumConstants::WEATHER_BG_IMAGE_SUN_CLOUD_COOL;
    if (Contains(text, "sun") || Contains(text, "clear")) return LumConstants::WEATHER_BG_IMAGE_SUN;
    return LumConstants::WEATHER_BG_IMAGE_DEFAULT;
}

}  // namespace lumora::WeatherAnswer
