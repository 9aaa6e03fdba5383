#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/TempFolder.h"

namespace lumora::testing {

// The Debian nginx serving a folder on a free loopback port, from a temporary prefix with its own
// configuration, as one foreground process that the object starts and stops. Files under "whole/"
// are served without byte ranges (every answer is the whole file with 200).
class NginxServer {
public:
    explicit NginxServer(const std::filesystem::path& root);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool Started() const { return pid_ > 0; }
    // Why it did not start.
    const std::string& Problem() const { return problem_; }
    std::string Url(const std::string& path) const;
    std::string AccessLog() const;

private:
    bool WaitUntilListening();

    TempFolder prefix_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::string problem_;
};

}  // namespace lumora::testing
