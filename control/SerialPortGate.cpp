/*
 * Keeps two independent sets of port names under one mutex, so pool threads and the dispatcher can
 * ask and mark at once.
 */
#include "control/SerialPortGate.h"

namespace lumora {

bool SerialPortGate::TryHold(const std::string& port) {
    std::lock_guard lock(mutex_);
    // Testing and taking the port are one step; false means it was already held.
    return held_.insert(port).second;
}

void SerialPortGate::Release(const std::string& port) {
    std::lock_guard lock(mutex_);
    held_.erase(port);
}

bool SerialPortGate::IsUnopenable(const std::string& port) {
    std::lock_guard lock(mutex_);
    return unopenable_.contains(port);
}

void SerialPortGate::MarkUnopenable(const std::string& port) {
    std::lock_guard lock(mutex_);
    unopenable_.insert(port);
}

void SerialPortGate::MarkOpened(const std::string& port) {
    std::lock_guard lock(mutex_);
    unopenable_.erase(port);
}

}  // namespace lumora
