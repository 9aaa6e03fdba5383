#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumora::testing {

// An HTTP server on a free loopback port that answers every GET with 200 and the whole body, the
// "Range" header ignored, as some servers and proxies do. It records the "Range" header of each request.
class RangeIgnoringServer {
public:
    explicit RangeIgnoringServer(std::string body);
    ~RangeIgnoringServer();
    RangeIgnoringServer(const RangeIgnoringServer&) = delete;
    RangeIgnoringServer& operator=(const RangeIgnoringServer&) = delete;

    std::string Url(const std::string& path) const;
    std::vector<std::string> RangeHeaders() const;

private:
    void Serve();
    void Answer(int connection);

    std::string body_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> ranges_;
    std::thread thread_;
};

}  // namespace lumora::testing
