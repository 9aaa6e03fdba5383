/*
 * Checks that LumConstants takes its values from the configuration of the current app context and
 * what it returns when a key or the whole context is absent. A context counts only while its
 * TestAppContext object lives, so the tests choose the configuration by scope. The queue name is
 * different: it is set at run time and shared by the whole process.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "foundation/LumConstants.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

struct ConfiguredConstant {
    // A plain function pointer suffices because the accessors are static, which lets one table
    // drive both loops.
    std::string (*read)();
    const char* key;
};

const ConfiguredConstant configuredConstants[] = {
    {&LumConstants::DUMMY_AUTH_TOKEN, "DUMMY_AUTH_TOKEN"},
    {&LumConstants::ENCRYPTION_PWD, "ENCRYPTION_PWD"},
    {&LumConstants::ENCRYPTION_SALT, "ENCRYPTION_SALT"},
    {&LumConstants::RJ45_PANEL_PASSWORD, "RJ45_PANEL_PASSWORD"},
    {&LumConstants::RABBIT_SERVER_PASSWORD, "RABBIT_SERVER_PASSWORD"},
    {&LumConstants::TWITTER_API_URI, "TWITTER_API_URI"},
    {&LumConstants::WEATHER_API_URL, "WEATHER_API_URL"},
    {&LumConstants::WEATHER_API_KEY, "WEATHER_API_KEY"},
    {&LumConstants::WEATHER_ICON_URL, "WEATHER_ICON_URL"},
};

TEST(LumConstantsTest, SecretsAndAddressesComeFromTheConfiguration) {
    std::map<std::string, std::string> configuration;
    // Every key gets a value of its own, so an accessor that read the wrong key would fail the
    // comparison.
    for (const auto& constant : configuredConstants)
        configuration[constant.key] = std::string("value of ") + constant.key;
    const testing::TestAppContext context(configuration);

    for (const auto& constant : configuredConstants)
        EXPECT_EQ(constant.read(), std::string("value of ") + constant.key);
}

TEST(LumConstantsTest, UnsetSecretsAreEmpty) {
    // Runs before any context exists; the second loop repeats the check with a context that has no
    // entries.
    for (const auto& constant : configuredConstants)
        EXPECT_EQ(constant.read(), "") << "without context: " << constant.key;
    const testing::TestAppContext context;
    for (const auto& constant : configuredConstants) EXPECT_EQ(constant.read(), "") << constant.key;
}

TEST(LumConstantsTest, TheBrokerUserNameIsAdminUnlessTheConfigurationHasTheKey) {
    EXPECT_EQ(LumConstants::RABBIT_SERVER_USER_NAME(), "admin");
    {
        // The enclosing block ends this context before the next one is created, so its password
        // must read as empty further down.
        const testing::TestAppContext context(std::map<std::string, std::string>{{"RABBIT_SERVER_PASSWORD", "secret"}});
        EXPECT_EQ(LumConstants::RABBIT_SERVER_USER_NAME(), "admin");
        EXPECT_EQ(LumConstants::RABBIT_SERVER_PASSWORD(), "secret");
    }
    const testing::TestAppContext context(std::map<std::string, std::string>{{"RABBIT_SERVER_USER_NAME", "signage"}});
    EXPECT_EQ(LumConstants::RABBIT_SERVER_USER_NAME(), "signage");
    EXPECT_EQ(LumConstants::RABBIT_SERVER_PASSWORD(), "");
}

TEST(LumConstantsTest, FacebookFeedAddressFollowsTheConfiguredGraphAddress) {
    const testing::TestAppContext context(
        std::map<std::string, std::string>{{"GRAPH_API_URI", "https://graph.example.test/v2"}});
    // Only the base address is filled in. The placeholders {0}, {1} and {2} must still be there
    // for the caller to replace.
    const std::string address = LumConstants::FACEBOOK_FEED_URL();
    EXPECT_TRUE(address.starts_with("https://graph.example.test/v2/{0}/feed?fields=name,id,")) << address;
    EXPECT_TRUE(address.ends_with("&limit={1}&access_token={2}")) << address;
}

TEST(LumConstantsTest, QueueNameIsSharedBetweenThreads) {
    std::thread writer([] { LumConstants::SetRABBIT_QUEUE_NAME("queue-of-device-7"); });
    // Joining orders the write before the read below, and a thread-local name would fail here.
    writer.join();
    EXPECT_EQ(LumConstants::RABBIT_QUEUE_NAME(), "queue-of-device-7");
    // The name outlives the test, so it is emptied again for whichever test runs next.
    LumConstants::SetRABBIT_QUEUE_NAME("");
}

}  // namespace
}  // namespace lumora
