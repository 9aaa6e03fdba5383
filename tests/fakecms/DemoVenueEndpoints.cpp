/*
 * Registers the demo's feed pictures, weather icon and weather report on the fake server. The
 * server tries its newest route first, so these answers win over earlier ones for the same paths,
 * which is why the order of setup matters.
 */
#include "fakecms/DemoVenueEndpoints.h"

#include <ctime>
#include <functional>
#include <vector>

#include "fakecms/OutsideServiceEndpoints.h"
#include "fakecms/SampleCustomer.h"

namespace lumora::fakecms {

namespace {

constexpr int kFeedPictures = 6;

}  // namespace

DemoVenueEndpoints::DemoVenueEndpoints(FakeCmsServer& server) {
    std::vector<std::string> pictures;
    // The files are read once, here; the handler below keeps their bytes.
    for (int i = 1; i <= kFeedPictures; ++i) pictures.push_back(SampleMediaFile("feed-" + std::to_string(i) + ".png"));
    // The same item always gets the same picture.
    server.Handle("GET", "/feeds/pictures/(.+)", [pictures](const RecordedRequest& request) {
        // The hash of the path's last part, modulo 6, gives an index from 0 to 5. Different items
        // may share a picture.
        const std::size_t choice = std::hash<std::string>{}(request.pathGroups.at(0)) % pictures.size();
        return Reply{200, pictures[choice], "image/png", {}};
    });
    server.SetReply("GET", "/weather/img/w/.*", Reply{200, SampleMediaFile("weather-icon.png"), "image/png", {}});
    server.Handle("GET", "/weather/data/2\\.5/weather", [](const RecordedRequest& request) {
        // A wrong or absent key gets 401 as the HTTP status and as "cod" in the body.
        if (request.QueryValue("APPID") != OutsideServiceEndpoints::WEATHER_KEY)
            return Reply::Json({{"cod", 401}, {"message", "Invalid API key."}}, 401);
        // Built anew for each request, so that "dt" is the current time; the other values are
        // fixed.
        return Reply::Json({{"coord", {{"lon", 13.405}, {"lat", 52.52}}},
                            {"weather", json::Json::array({json::Json{{"id", 803},
                                                                      {"main", "Clouds"},
                                                                      {"description", "broken clouds"},
                                                                      {"icon", "04d"}}})},
                            {"main", {{"temp", 276.65}, {"temp_min", 274.15}, {"temp_max", 278.15}, {"humidity", 81}}},
                            {"wind", {{"speed", 5.2}}},
                            {"dt", static_cast<std::int64_t>(std::time(nullptr))},
                            {"sys", {{"country", "DE"}}},
                            {"id", 2950159},
                            {"name", "Berlin"},
                            {"cod", 200}});
    });
}

}  // namespace lumora::fakecms
