#include "ServedDevice.h"

#include <optional>
#include <string>
#include <vector>

namespace lumora::testing {

std::unique_ptr<fakecms::DeviceEndpoints> ServeAlwaysOnDevice(fakecms::FakeCmsServer& server) {
    auto endpoints = std::make_unique<fakecms::DeviceEndpoints>(server);
    Config config = fakecms::DeviceEndpoints::SampleConfig();
    config.weekOffs = std::vector<std::optional<std::string>>{};
    config.panelOnTime = "00:00:00";
    config.panelOffTime = "23:59:59";
    endpoints->SetConfig(config);
    server.SetReply("POST", "/analytics/content-download", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
    return endpoints;
}

void AppendToFirstRegion(fakecms::CustomerCatalog& catalog, std::int32_t layoutId, const json::Json& content) {
    const std::int32_t id = content["contentId"].get<std::int32_t>();
    catalog.contents[id] = content;
    json::Json& playlist = catalog.layouts.at(layoutId)["regions"][0]["globalRegionContentPlaylistContents"];
    json::Json item = playlist[0];
    item["contentId"] = id;
    item["contentVersionId"] = content["contentVersion"];
    item["order"] = playlist.size() + 1;
    playlist.push_back(item);
}

}  // namespace lumora::testing
