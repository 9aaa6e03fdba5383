/*
 * Answers schedule, layout, content and media requests from one catalog that can be swapped while
 * the server runs. The constructor registers handlers that share ownership of the state with this
 * object, so they stay valid after it is gone. Each request works on its own copy of the catalog,
 * taken under the lock.
 */
#include "fakecms/ScheduleEndpoints.h"

#include <mutex>
#include <string>
#include <utility>

namespace lumora::fakecms {

struct ScheduleEndpoints::State {
    mutable std::mutex mutex;
    CustomerCatalog catalog;

    // Copying under the lock lets a handler read on without holding it, while SetCatalog may
    // already be storing another catalog.
    CustomerCatalog Copy() const {
        std::lock_guard lock(mutex);
        return catalog;
    }
};

namespace {

Reply NotFound(const std::string& what) { return Reply::Json(Reply::Envelope(nullptr, 404, what + " not found"), 404); }

// An id that std::stoi rejects, because it is empty or too large for an int, ends in the same 404
// as an id that is not in the map.
Reply ResultOf(const std::map<std::int32_t, json::Json>& results, const std::string& id, const std::string& what) {
    try {
        const auto found = results.find(std::stoi(id));
        if (found != results.end()) return Reply::Json(Reply::Envelope(found->second));
    } catch (const std::exception&) {
    }
    return NotFound(what);
}

}  // namespace

ScheduleEndpoints::ScheduleEndpoints(FakeCmsServer& server, CustomerCatalog catalog)
    : state_(std::make_shared<State>()) {
    state_->catalog = std::move(catalog);
    const std::shared_ptr<State> state = state_;
    server.Handle(
        "GET", R"(/schedule/(-?\d+))",
        [state, &server](const RecordedRequest& request) {
            // The id is compared as text, so "007" does not match device 7.
            if (request.pathGroups.at(0) != std::to_string(server.Device().deviceId)) return NotFound("Device");
            return Reply::Json(Reply::Envelope(state->Copy().schedule));
        },
        Access::Device);
    server.Handle(
        "GET", R"(/layout/device/(-?\d+))",
        [state](const RecordedRequest& request) {
            return ResultOf(state->Copy().layouts, request.pathGroups.at(0), "Layout");
        },
        Access::Device);
    // The id may be empty here and then gets a 404. The version must be a number but is not
    // compared with the catalog.
    server.Handle(
        "GET", R"(/content/(-?\d*)/(-?\d+))",
        [state](const RecordedRequest& request) {
            return ResultOf(state->Copy().contents, request.pathGroups.at(0), "Content");
        },
        Access::Device);
    server.Handle("GET", R"(/media/([^/]+))", [state](const RecordedRequest& request) {
        const CustomerCatalog catalog = state->Copy();
        const auto found = catalog.media.find(request.pathGroups.at(0));
        if (found == catalog.media.end()) return NotFound("File");
        return Reply{200, found->second.bytes, found->second.contentType, {}};
    });
    server.Handle(
        "GET", "/fetch-files",
        [](const RecordedRequest& request) {
            return Reply::Json(Reply::Envelope(json::Json{{"uniqueBatchId", request.QueryValue("unique-batch-id")}}));
        },
        Access::Device);
}

void ScheduleEndpoints::SetCatalog(CustomerCatalog catalog) {
    std::lock_guard lock(state_->mutex);
    state_->catalog = std::move(catalog);
}

CustomerCatalog ScheduleEndpoints::Catalog() const { return state_->Copy(); }

}  // namespace lumora::fakecms
