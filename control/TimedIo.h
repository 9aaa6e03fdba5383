#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace lumora {

// An operation on a panel link that did not end within its time.
class PanelTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs one asynchronous operation on a private io_context as a blocking call with a time-out: the
// operation is cancelled when the time passes, and its failure or the time-out is thrown.
template <class Cancel, class Initiate>
std::size_t RunWithTimeout(asio::io_context& io, std::chrono::milliseconds timeout, const std::string& what,
                           Cancel cancel, Initiate initiate) {
    std::optional<std::error_code> result;
    std::size_t transferred = 0;
    initiate([&](const std::error_code& error, std::size_t bytes) {
        result = error;
        transferred = bytes;
    });
    io.restart();
    io.run_for(timeout);
    if (!result) {
        cancel();
        io.restart();
        io.run();
        throw PanelTimeout(what + " did not end within " + std::to_string(timeout.count()) + " ms");
    }
    if (*result) throw std::system_error(*result, what);
    return transferred;
}

}  // namespace lumora
