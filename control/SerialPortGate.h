#pragma once

#include <mutex>
#include <set>
#include <string>

namespace lumora {

// Which serial ports an exchange of this process holds, and which ports could not be opened at all
// last time. A held port is not opened by a second exchange (as a port held elsewhere cannot be),
// and a port that failed its whole open window gets a single attempt next time instead of the
// window again.
class SerialPortGate {
public:
    bool TryHold(const std::string& port);
    void Release(const std::string& port);

    bool IsUnopenable(const std::string& port);
    void MarkUnopenable(const std::string& port);
    void MarkOpened(const std::string& port);

private:
    std::mutex mutex_;
    std::set<std::string> held_;
    std::set<std::string> unopenable_;
};

}  // namespace lumora
