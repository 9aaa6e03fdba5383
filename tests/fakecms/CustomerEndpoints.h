#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fakecms/FakeCmsServer.h"

namespace lumora::fakecms {

// The customer's services of the fake server, with the device token: the default background images
// ("/customer/v2/default-planogram-image" and "...-portrait-image" answer the image's address and
// version; the image itself is served under "/customer-images/landscape.jpg" and ".../portrait.jpg")
// and the Facebook feed token ("/facebook/access-token").
class CustomerEndpoints {
public:
    explicit CustomerEndpoints(FakeCmsServer& server);

    // The image the orientation offers; no bytes: the answer carries no address.
    void SetBackgroundImage(bool landscape, std::optional<std::string> bytes, std::optional<std::int32_t> version);
    // The token "/facebook/access-token" answers; none: it refuses with 400.
    void SetFacebookToken(std::optional<std::string> token);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace lumora::fakecms
