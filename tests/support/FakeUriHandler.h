#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/ScopedEnvironmentValue.h"
#include "support/TempFolder.h"

namespace lumora::testing {

// A third-party app as the desktop knows it: a ".desktop" handler of its scheme under this test's
// own XDG_DATA_HOME (made the default in XDG_CONFIG_HOME) whose program records each URI it gets.
class FakeUriHandler {
public:
    explicit FakeUriHandler(const std::string& scheme);
    FakeUriHandler(const FakeUriHandler&) = delete;
    FakeUriHandler& operator=(const FakeUriHandler&) = delete;

    // The URIs received so far, after waiting until there are at least count of them.
    std::vector<std::string> WaitForUris(std::size_t count);
    std::vector<std::string> Uris() const;

private:
    TempFolder folder_;
    ScopedEnvironmentValue dataHome_;
    ScopedEnvironmentValue configHome_;
};

}  // namespace lumora::testing
