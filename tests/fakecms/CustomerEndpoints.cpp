/*
 * Answers the customer routes of the fake server from a state that the setters change while the
 * server runs. The constructor registers the handlers; each holds a share of the state, so they
 * keep working after the CustomerEndpoints object is gone. The server's threads and the test meet
 * at the state's mutex, and a change shows from the next request on.
 */
#include "fakecms/CustomerEndpoints.h"

#include <mutex>
#include <utility>

namespace lumora::fakecms {

namespace {

struct OfferedImage {
    std::optional<std::string> bytes;
    std::optional<std::int32_t> version;
};

}  // namespace

struct CustomerEndpoints::State {
    mutable std::mutex mutex;
    OfferedImage landscape;
    OfferedImage portrait;
    std::optional<std::string> facebookToken = "facebook-token-1";

    // Copies bytes and version under one lock, so they come from the same SetBackgroundImage call
    // and can be used after the lock is released.
    OfferedImage Image(bool isLandscape) const {
        std::lock_guard lock(mutex);
        return isLandscape ? landscape : portrait;
    }
};

CustomerEndpoints::CustomerEndpoints(FakeCmsServer& server) : state_(std::make_shared<State>()) {
    const std::shared_ptr<State> state = state_;
    for (const bool landscape : {true, false}) {
        const std::string imagePath = landscape ? "/customer-images/landscape.jpg" : "/customer-images/portrait.jpg";
        server.Handle(
            "GET", landscape ? "/customer/v2/default-planogram-image" : "/customer/v2/default-planogram-portrait-image",
            [state, landscape, imagePath, &server](const RecordedRequest&) {
                const OfferedImage image = state->Image(landscape);
                json::Json result{{"url", nullptr}, {"currentImageVersion", nullptr}};
                // Address and version are set independently: an image without bytes but with a
                // version answers a null "url" beside that version.
                if (image.bytes) result["url"] = server.BaseUrl() + imagePath;
                if (image.version) result["currentImageVersion"] = *image.version;
                return Reply::Json(Reply::Envelope(result));
            },
            Access::Device);
        server.Handle("GET", imagePath, [state, landscape](const RecordedRequest&) {
            const OfferedImage image = state->Image(landscape);
            if (!image.bytes) return Reply::Error(404, "Image not found");
            return Reply{200, *image.bytes, "image/jpeg", {}};
        });
    }
    server.Handle(
        "POST", "/facebook/access-token",
        [state](const RecordedRequest&) {
            // Held over both the check and the reading of the token, so that SetFacebookToken
            // cannot empty it in between.
            std::lock_guard lock(state->mutex);
            if (!state->facebookToken) return Reply::Error(400, "No Facebook account is linked");
            return Reply::Json(
                Reply::Envelope(json::Json{{"access_token", *state->facebookToken}, {"token_type", "bearer"}}));
        },
        Access::Device);
}

void CustomerEndpoints::SetBackgroundImage(bool landscape, std::optional<std::string> bytes,
                                           std::optional<std::int32_t> version) {
    std::lock_guard lock(state_->mutex);
    (landscape ? state_->landscape : state_->portrait) = OfferedImage{std::move(bytes), version};
}

void CustomerEndpoints::SetFacebookToken(std::optional<std::string> token) {
    std::lock_guard lock(state_->mutex);
    state_->facebookToken = std::move(token);
}

}  // namespace lumora::fakecms
