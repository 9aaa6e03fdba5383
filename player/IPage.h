#pragma once

#include "platform/Dispatcher.h"

namespace lumora {

// A page the frame shows, as its view model sees it.
class IPage {
public:
    virtual ~IPage() = default;
    // The dispatcher of the page's views.
    virtual platform::Dispatcher& PageDispatcher() = 0;
};

}  // namespace lumora
