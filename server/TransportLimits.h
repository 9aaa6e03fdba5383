#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace lumora::HttpHelper {

// The transport's time limits and trust store. The defaults are the player's; tests shorten them.
struct TransportLimits {
    // Every request of the server API, the login, every resend and the outside services.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds{120}};
    // The "/api-version" probes.
    std::chrono::milliseconds probeTimeout{std::chrono::seconds{10}};
    // A streamed download that receives nothing for this long is cut.
    std::chrono::milliseconds downloadStallLimit{std::chrono::seconds{120}};
    // The most an answer that is not streamed to a file may hold once decoded, far above any real one.
    std::size_t answerLimit = std::size_t{64} << 20;
    // The most an answer of an outside service (feeds, weather, social) may hold: a few times a real one.
    std::size_t serviceAnswerLimit = std::size_t{4} << 20;
    // A PEM bundle of trusted certificate authorities; empty: the system's trust store.
    std::string trustedCertificates;
};

TransportLimits CurrentTransportLimits();

// Installs other limits for a scope (tests).
class ScopedTransportLimits {
public:
    explicit ScopedTransportLimits(TransportLimits limits);
    ~ScopedTransportLimits();
    ScopedTransportLimits(const ScopedTransportLimits&) = delete;
    ScopedTransportLimits& operator=(const ScopedTransportLimits&) = delete;

private:
    TransportLimits previous_;
};

}  // namespace lumora::HttpHelper
