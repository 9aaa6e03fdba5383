#pragma once

#include <map>
#include <string>

#include "fakecms/FakeCmsServer.h"

namespace lumora::fakecms {

// The outside services that the feed and weather renderers read, served by the fake server:
// - RSS feeds under "/feeds/": "news.xml" (RSS 2.0, 14 items: dated out of order, two undated,
//   pictures in descriptions, one "image" child), "short.xml" (3 items), "atom.xml" (an Atom feed),
//   "not-xml.txt", "entities.xml" (nested entity declarations); others answer 404. Pictures under
//   "/feeds/pictures/".
// - the Twitter API under "/twitter": "/oauth2/token" (keys TWITTER_CONSUMER_KEY and
//   TWITTER_CLIENT_KEY; others are refused with errors) and "/1.1/statuses/user_timeline.json"
//   (the handle "nobody" has no tweets, "missing" is an error; others have as many tweets as asked
//   for, every second one with a picture).
// - the Graph API under "/graph": "/{page}/feed" with the token GRAPH_TOKEN (another token gets an
//   OAuth error), the page "missing" does not exist, "quiet" has no posts.
// - the weather service under "/weather/data/2.5/weather" (key WEATHER_KEY, another key gets 401) and
//   its icons under "/weather/img/w/".
class OutsideServiceEndpoints {
public:
    static constexpr const char* TWITTER_CONSUMER_KEY = "demo-consumer";
    static constexpr const char* TWITTER_CLIENT_KEY = "demo-secret";
    // The token the customer endpoints hand out by default.
    static constexpr const char* GRAPH_TOKEN = "facebook-token-1";
    static constexpr const char* WEATHER_KEY = "0123456789abcdef0123456789abcdef";
    static constexpr int NEWS_ITEM_COUNT = 14;

    explicit OutsideServiceEndpoints(FakeCmsServer& server);

    // The configuration values that point a player at these services, with a fixed position.
    std::map<std::string, std::string> Configuration() const;

private:
    std::string baseUrl_;
};

}  // namespace lumora::fakecms
