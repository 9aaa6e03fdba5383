#pragma once

#include <cstdint>
#include <string>

#include "foundation/JsonRecord.h"

namespace lumora {

// The values the weather widget shows, from one answer of the weather service.
struct WeatherResult {
    // The observation time as the service reports it (Unix seconds, UTC).
    std::int64_t Date = 0;
    std::string City;
    std::string Country;
    int CityId = 0;
    std::string Title;
    std::string Description;
    // Degrees Celsius: the service's Kelvin value minus 273.15.
    double Temp = 0;
    double Humidity = 0;
    double TempMax = 0;
    double TempMin = 0;
    double WindSpeed = 0;
    std::string Icon;
    std::string IconUri;
    std::string BackgroundImageUri;
};

namespace WeatherAnswer {

// Reads a current-weather answer leniently: a missing or mistyped field keeps its default;
// temperatures are converted only where the answer has them.
WeatherResult Read(const json::Json& answer, const std::string& iconPattern);

// The packaged background of the description: the first of haze, fog, rain, partly sun or cloud,
// overcast and cool, overcast, sun or clear that it contains decides; the default otherwise.
std::string BackgroundImageFor(const std::string& description);

}  // namespace WeatherAnswer
}  // namespace lumora
