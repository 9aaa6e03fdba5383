#pragma once

#include <string>
#include <string_view>

#include "foundation/EventHandlerList.h"

namespace lumora {

// Base of every object whose properties the screens show: tells subscribers that a property changed.
// A copy starts without subscribers.
class NotificationBase {
public:
    // Called with the object and the name of the changed property, on the thread that changed it.
    EventHandlerList<NotificationBase&, const std::string&> PropertyChanged;

    // Does nothing, and allocates nothing, while no handler is subscribed.
    void NotifyPropertyChanged(std::string_view propertyName = "");

protected:
    NotificationBase() = default;
    NotificationBase(const NotificationBase&) {}
    NotificationBase& operator=(const NotificationBase&) { return *this; }
    ~NotificationBase() = default;
};

}  // namespace lumora
