#pragma once

#include <string>

#include "fakecms/FakeCmsServer.h"

namespace lumora::fakecms {

// What the demo's outside services answer in place of the sample customer's: a picture of its own for
// each feed item (one of "feed-1.png" to "feed-6.png" of the sample media), a weather icon
// ("weather-icon.png") and the weather of a winter day in Berlin. Set up after the sample customer.
class DemoVenueEndpoints {
public:
    explicit DemoVenueEndpoints(FakeCmsServer& server);
};

}  // namespace lumora::fakecms
