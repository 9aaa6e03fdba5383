#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace lumora::testing {

// CI runs on a machine set up by tools/install-deps: a service missing there is a fault, not a skip.
inline bool RunsUnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace lumora::testing

// Skips the test when the service did not start, or fails it when CI=true.
#define LUMORA_REQUIRE_SERVICE(started, problem)                         \
    do {                                                                 \
        if (!(started)) {                                                \
            if (::lumora::testing::RunsUnderCi()) FAIL() << (problem);   \
            GTEST_SKIP() << (problem);                                   \
        }                                                                \
    } while (false)
