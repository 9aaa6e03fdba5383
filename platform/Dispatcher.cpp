/*
 * Keeps the process's current UI dispatcher in an atomic, non-owning pointer, so an installed
 * dispatcher must outlive its installation. Unlike the clock it has no default: Current throws
 * when none is set.
 */
#include "platform/Dispatcher.h"

#include <atomic>
#include <stdexcept>

namespace lumora::platform {

namespace {
std::atomic<Dispatcher*> currentDispatcher{nullptr};
}

Dispatcher& Dispatcher::Current() {
    Dispatcher* dispatcher = currentDispatcher.load();
    if (dispatcher == nullptr) throw std::logic_error("no UI dispatcher is installed");
    return *dispatcher;
}

bool Dispatcher::HasCurrent() { return currentDispatcher.load() != nullptr; }

void Dispatcher::SetCurrent(Dispatcher* dispatcher) { currentDispatcher.store(dispatcher); }

ScopedCurrentDispatcher::ScopedCurrentDispatcher(Dispatcher& dispatcher)
    : previous_(currentDispatcher.exchange(&dispatcher)), clock_(dispatcher.GetClock()) {}

// The dispatcher is put back first, then the clock, as clock_ is destroyed after this body.
ScopedCurrentDispatcher::~ScopedCurrentDispatcher() { currentDispatcher.store(previous_); }

}  // namespace lumora::platform
