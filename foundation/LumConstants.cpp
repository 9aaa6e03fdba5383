/*
 * Supplies the shared values that are known only at run time. Configured values are looked up in
 * the current context on each call and not kept here, and they are empty while no context exists.
 * The broker's port and user name have built-in fallbacks, and the queue name is process-wide
 * state under a mutex.
 */
#include "foundation/LumConstants.h"

#include <charconv>
#include <mutex>

#include "platform/AppContext.h"

namespace lumora {

namespace {

std::string ConfigurationValue(const std::string& name) {
    if (!platform::AppContext::HasCurrent()) return {};
    return platform::AppContext::Current().Config().Value(name);
}

std::mutex queueNameMutex;
std::string queueName;

}  // namespace

std::string LumConstants::DUMMY_AUTH_TOKEN() { return ConfigurationValue("DUMMY_AUTH_TOKEN"); }
std::string LumConstants::ENCRYPTION_PWD() { return ConfigurationValue("ENCRYPTION_PWD"); }
std::string LumConstants::ENCRYPTION_SALT() { return ConfigurationValue("ENCRYPTION_SALT"); }
std::string LumConstants::RJ45_PANEL_PASSWORD() { return ConfigurationValue("RJ45_PANEL_PASSWORD"); }
int LumConstants::RABBIT_BROKER_PORT() {
    const std::string text = ConfigurationValue("RABBIT_SERVER_PORT");
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be a port number: "5672x", " 5672" and "70000" all give the fallback.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || port < 1 || port > 65535)
        return RABBIT_SERVER_PORT;
    return port;
}

std::string LumConstants::RABBIT_SERVER_USER_NAME() {
    // Asks for the key rather than for a non-empty value, so a user name configured as empty stays
    // empty.
    const bool configured =
        platform::AppContext::HasCurrent() && platform::AppContext::Current().Config().Has("RABBIT_SERVER_USER_NAME");
    return configured ? ConfigurationValue("RABBIT_SERVER_USER_NAME") : "admin";
}
std::string LumConstants::RABBIT_SERVER_PASSWORD() { return ConfigurationValue("RABBIT_SERVER_PASSWORD"); }
std::string LumConstants::TWITTER_API_URI() { return ConfigurationValue("TWITTER_API_URI"); }
std::string LumConstants::WEATHER_API_URL() { return ConfigurationValue("WEATHER_API_URL"); }
std::string LumConstants::WEATHER_API_KEY() { return ConfigurationValue("WEATHER_API_KEY"); }
std::string LumConstants::WEATHER_ICON_URL() { return ConfigurationValue("WEATHER_ICON_URL"); }
std::string LumConstants::WEATHER_LATITUDE() { return ConfigurationValue("WEATHER_LATITUDE"); }
std::string LumConstants::WEATHER_LONGITUDE() { return ConfigurationValue("WEATHER_LONGITUDE"); }

std::string LumConstants::FACEBOOK_FEED_URL() {
    // The placeholders are returned unfilled; the caller puts in id, limit and token.
    return ConfigurationValue("GRAPH_API_URI") +
           "/{0}/feed?fields=name,id,full_picture,message,story,created_time,link,picture,caption,username,"
           "thumbnail,title,icon&limit={1}&access_token={2}";
}

std::string LumConstants::RABBIT_QUEUE_NAME() {
    // The copy is made under the lock, so SetRABBIT_QUEUE_NAME cannot change the string while it
    // is being read.
    std::lock_guard lock(queueNameMutex);
    return queueName;
}

void LumConstants::SetRABBIT_QUEUE_NAME(std::string name) {
    std::lock_guard lock(queueNameMutex);
    queueName = std::move(name);
}

}  // namespace lumora
