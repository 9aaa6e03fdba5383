/*
 * Runs StoredMediaKeys::Problems over configurations with usable, missing and badly sized values,
 * and compares the beginning of each problem with the expected text, then checks that a problem
 * does not echo the value it complains about.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "download/StoredMediaKeys.h"

namespace lumora {
namespace {

TEST(StoredMediaKeysTest, EachMissingOrUnusableKeyIsNamedWithWhatWillNotWork) {
    const struct {
        const char* name;
        std::map<std::string, std::string> values;
        // Expected beginnings, in the order Problems gives them, the key's before the salt's;
        // empty where the configuration is usable.
        std::vector<std::string> namedKeys;
    } cases[] = {
        {"usable 128-bit key", {{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}}, {}},
        {"usable 256-bit key",
         {{"ENCRYPTION_PWD", "0123456789abcdef0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210"}},
         {}},
        {"nothing configured", {}, {"ENCRYPTION_PWD is not configured", "ENCRYPTION_SALT is not configured"}},
        {"blank key", {{"ENCRYPTION_PWD", ""}, {"ENCRYPTION_SALT", "fedcba9876543210"}},
         {"ENCRYPTION_PWD is not configured"}},
        {"short key", {{"ENCRYPTION_PWD", "0123456789"}, {"ENCRYPTION_SALT", "fedcba9876543210"}},
         {"ENCRYPTION_PWD must be 16, 24 or 32 bytes long, not 10"}},
        {"long salt", {{"ENCRYPTION_PWD", "0123456789abcdef"}, {"ENCRYPTION_SALT", "fedcba9876543210a"}},
         {"ENCRYPTION_SALT must be 16 bytes long, not 17"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> problems = StoredMediaKeys::Problems(platform::Configuration(c.values));
        // Stops the test on a mismatch, because the loop below uses the position in problems as an
        // index into namedKeys.
        ASSERT_EQ(problems.size(), c.namedKeys.size());
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_TRUE(problems[i].starts_with(c.namedKeys[i])) << problems[i];
            EXPECT_NE(problems[i].find("neither downloaded nor played"), std::string::npos) << problems[i];
        }
    }
}

TEST(StoredMediaKeysTest, AProblemNeverShowsTheConfiguredValue) {
    const auto problems = StoredMediaKeys::Problems(
        platform::Configuration({{"ENCRYPTION_PWD", "secret-key"}, {"ENCRYPTION_SALT", "secret-salt"}}));
    // "secret-key" has 10 bytes and "secret-salt" 11, so both are refused. Without this count, an
    // empty list would pass the loop below.
    ASSERT_EQ(problems.size(), 2u);
    for (const std::string& problem : problems) EXPECT_EQ(problem.find("secret"), std::string::npos) << problem;
}

}  // namespace
}  // namespace lumora
