/*
 * Raises property changes, building the name's string only once a handler is known to exist.
 */
#include "foundation/NotificationBase.h"

namespace lumora {

void NotificationBase::NotifyPropertyChanged(std::string_view propertyName) {
    if (!PropertyChanged.HasHandlers()) return;
    PropertyChanged.Invoke(*this, std::string(propertyName));
}

}  // namespace lumora
