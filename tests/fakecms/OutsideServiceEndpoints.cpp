/*
 * Imitates feed, social-media and weather services on a FakeCmsServer, with canned replies where
 * the answer is fixed and handlers where it depends on credentials or query values. The
 * constructor takes the server's base URL, builds absolute picture links from it and registers the
 * endpoints; Configuration() later hands out the matching service addresses. The handlers capture
 * what they need by value and hold no pointer to the OutsideServiceEndpoints object, so they go on
 * working after it is destroyed. Tweets and posts are computed from their index, which makes the
 * answers repeatable.
 */
#include "fakecms/OutsideServiceEndpoints.h"

#include <array>
#include <cstdio>
#include <string>

#include "fakecms/SampleCustomer.h"

namespace lumora::fakecms {

namespace {

using json::Json;

constexpr const char* kRssContentType = "application/rss+xml; charset=utf-8";

// The day comes from the table and the minute from the index: Story 1 gets "05 Mar 2024 08:00:00
// GMT", Story 6 the latest date (14 March) and Story 5 the earliest (1 March). No two dated
// stories share a day, so sorting them by date has a single right result.
std::string NewsFeed(const std::string& baseUrl) {
    // Publication days in feed order; 0: undated.
    constexpr std::array<int, OutsideServiceEndpoints::NEWS_ITEM_COUNT> days{5, 12, 0, 9, 1, 14, 3, 0, 11, 7, 2, 13, 6, 10};
    std::string items;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        std::string item = "<item><title>Story " + number + "</title>";
        // CDATA keeps the tags and "&amp;" as literal text for the XML parser, so a reader still
        // has to treat the description as HTML to get "News & views".
        item += "<description><![CDATA[<p>News &amp; views number " + number + "</p>";
        // Stories 1, 4, 7, 10 and 13 get a picture inside the description; Story 2 has none there
        // and carries its picture in a child element instead.
        if (i % 3 == 0) item += "<img src=\"" + baseUrl + "/feeds/pictures/" + number + ".png\" alt=\"\">";
        item += "]]></description>";
        if (i == 1) item += "<image>" + baseUrl + "/feeds/pictures/image.png</image>";
        if (days[i] > 0) {
            std::array<char, 64> date{};
            std::snprintf(date.data(), date.size(), "%02d Mar 2024 08:%02zu:00 GMT", days[i], i);
            item += "<pubDate>" + std::string(date.data()) + "</pubDate>";
        }
        items += item + "</item>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>Lumora news</title>"
           "<link>" + baseUrl + "</link><description>Sample news</description>" + items + "</channel></rss>";
}

// The first date has an offset (14:07 +0100 is 13:07 UTC), the second is in GMT and the third item
// has none.
constexpr const char* kShortFeed =
    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Short</title>"
    "<item><title>Opening hours</title><description>Open every day from 8 to 20.</description>"
    "<pubDate>Tue, 05 Mar 2024 14:07:00 +0100</pubDate></item>"
    "<item><title>New menu</title><description>Soup of the day: tomato.</description>"
    "<pubDate>Wed, 06 Mar 2024 09:00:00 GMT</pubDate></item>"
    "<item><title>Parking</title><description>The car park is full.</description></item>"
    "</channel></rss>";

// The root is "feed" with "entry" children in the Atom namespace, so code that looks for rss,
// channel and item finds nothing here.
constexpr const char* kAtomFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Atom</title>"
    "<entry><title>An Atom entry</title><updated>2024-03-05T10:00:00Z</updated><summary>Atom text</summary>"
    "</entry></feed>";

// Entities b, c and d each repeat the one before ten times, so a parser that expands them turns
// &d; into 1000 copies of a's text; one that also loads external entities would put a local file's
// content into the title.
constexpr const char* kEntityFeed =
    "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
    "<rss version=\"2.0\"><channel><item><title>&d;&e;</title></item></channel></rss>";

// Weekday and day both come from index % 7, which keeps them consistent: index 8 gives "Sat Mar 02
// 10:08:00 +0000 2024". Times do not rise steadily with the index, as index 7 is back on 1 March.
// The index must not be negative, since it selects an array element.
std::string TweetTime(int index) {
    std::array<char, 64> text{};
    // 2024-03-01 was a Friday.
    constexpr std::array<const char*, 7> days{"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"};
    std::snprintf(text.data(), text.size(), "%s Mar %02d 10:%02d:00 +0000 2024", days[static_cast<std::size_t>(index % 7)],
                  index % 7 + 1, index % 60);
    return text.data();
}

// A count of zero or less gives an empty array. Texts count from 1 but ids and picture names from
// 0: the first tweet reads "Tweet 1", has id 1000 and links tweet0.png.
Json Tweets(const std::string& baseUrl, const std::string& handle, int count) {
    Json tweets = Json::array();
    for (int i = 0; i < count; ++i) {
        Json tweet{{"created_at", TweetTime(i)},
                   {"id", 1000 + i},
                   {"id_str", std::to_string(1000 + i)},
                   {"text", "Tweet " + std::to_string(i + 1) + " of @" + handle},
                   {"truncated", false},
                   {"user", {{"id", 7}, {"name", "Lumora Demo"}, {"screen_name", handle}}},
                   {"entities", {{"hashtags", Json::array()}}}};
        // Tweets at odd indexes have no "media" key at all, rather than an empty list.
        if (i % 2 == 0)
            tweet["entities"]["media"] =
                Json::array({Json{{"media_url", baseUrl + "/feeds/pictures/tweet" + std::to_string(i) + ".png"},
                                  {"type", "photo"}}});
        tweets.push_back(tweet);
    }
    return tweets;
}

// Posts run oldest first, one day apart: with the handler's default limit of 25 they cover 1 to 25
// March.
Json Posts(const std::string& baseUrl, const std::string& page, int count) {
    Json posts = Json::array();
    for (int i = 0; i < count; ++i) {
        std::array<char, 64> time{};
        std::snprintf(time.data(), time.size(), "2024-03-%02dT09:00:00+0000", i + 1);
        posts.push_back(Json{{"id", page + "_" + std::to_string(i + 1)},
                             {"message", "Post " + std::to_string(i + 1) + " of " + page},
                             {"created_time", time.data()},
                             {"full_picture", baseUrl + "/feeds/pictures/post" + std::to_string(i + 1) + ".png"}});
    }
    return posts;
}

// std::stoi throws for an absent or non-numeric value and for one too large for int; all of these
// end in fallback. Trailing text is ignored, so "12abc" gives 12, and a negative number passes
// through.
int CountOf(const RecordedRequest& request, const char* key, int fallback) {
    try {
        return std::stoi(request.QueryValue(key));
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

OutsideServiceEndpoints::OutsideServiceEndpoints(FakeCmsServer& server) : baseUrl_(server.BaseUrl()) {
    const std::string base = baseUrl_;
    // Loaded once; every path under the two picture patterns answers with these same bytes,
    // whatever name is asked for.
    const std::string picture = SampleMediaFile("welcome.png");
    server.SetReply("GET", "/feeds/news\\.xml", Reply{200, NewsFeed(base), kRssContentType, {}});
    server.SetReply("GET", "/feeds/short\\.xml", Reply{200, kShortFeed, kRssContentType, {}});
    server.SetReply("GET", "/feeds/atom\\.xml", Reply{200, kAtomFeed, "application/atom+xml", {}});
    server.SetReply("GET", "/feeds/not-xml\\.txt", Reply{200, "This is no feed <<<", "text/plain", {}});
    server.SetReply("GET", "/feeds/entities\\.xml", Reply{200, kEntityFeed, kRssContentType, {}});
    server.SetReply("GET", "/feeds/pictures/.*", Reply{200, picture, "image/png", {}});
    server.SetReply("GET", "/weather/img/w/.*", Reply{200, picture, "image/png", {}});

    server.Handle("POST", "/twitter/oauth2/token", [](const RecordedRequest& request) {
        // Header and body are compared as whole strings, so an additional form field or another
        // parameter order is refused too. The literal is not built from the class's key constants.
        const std::string expected = "Basic ZGVtby1jb25zdW1lcjpkZW1vLXNlY3JldA==";
        if (request.Header("Authorization") != expected || request.body != "grant_type=client_credentials") {
            return Reply::Json(
                {{"errors", Json::array({Json{{"code", 99}, {"message", "Unable to verify your credentials"},
                                              {"label", "authenticity_token_error"}}})}},
                403);
        }
        return Reply::Json({{"token_type", "bearer"}, {"access_token", "fake-twitter-app-token"}});
    });
    server.Handle("GET", "/twitter/1\\.1/statuses/user_timeline\\.json", [base](const RecordedRequest& request) {
        // Must equal the access_token issued above. This check comes before the handle is looked
        // at, so a wrong token gives 401 even for "missing".
        if (request.Header("Authorization") != "Bearer fake-twitter-app-token")
            return Reply::Json({{"errors", Json::array({Json{{"code", 89}, {"message", "Invalid or expired token."}}})}},
                               401);
        const std::string handle = request.QueryValue("screen_name");
        if (handle == "missing")
            return Reply::Json(
                {{"errors", Json::array({Json{{"code", 34}, {"message", "Sorry, that page does not exist."}}})}}, 404);
        if (handle == "nobody") return Reply::Json(Json::array());
        return Reply::Json(Tweets(base, handle, CountOf(request, "count", 20)));
    });
    server.Handle("GET", "/graph/([^/]+)/feed", [base](const RecordedRequest& request) {
        if (request.QueryValue("access_token") != GRAPH_TOKEN)
            return Reply::Json(
                {{"error", {{"message", "Invalid OAuth access token."}, {"type", "OAuthException"}, {"code", 190}}}},
                400);
        // The pattern has exactly one group, which needs at least one character, so at(0) finds a
        // non-empty page name.
        const std::string page = request.pathGroups.at(0);
        if (page == "missing")
            return Reply::Json(
                {{"error",
                  {{"message", "(#803) Some of the aliases you requested do not exist: missing"},
                   {"type", "OAuthException"},
                   {"code", 803}}}},
                404);
        // "quiet" ignores the limit and yields an empty "data" array with status 200, unlike
        // "missing".
        const int count = page == "quiet" ? 0 : CountOf(request, "limit", 25);
        return Reply::Json({{"data", Posts(base, page, count)}});
    });
    server.Handle("GET", "/weather/data/2\\.5/weather", [](const RecordedRequest& request) {
        if (request.QueryValue("APPID") != WEATHER_KEY)
            return Reply::Json({{"cod", 401},
                                {"message", "Invalid API key. Please see https://example.org/faq#error401 for more info."}},
                               401);
        // Only the coordinates follow the request. std::stod throws when lon or lat is absent or
        // not numeric, so a request with the right key has to carry both.
        return Reply::Json({{"coord", {{"lon", std::stod(request.QueryValue("lon"))}, {"lat", std::stod(request.QueryValue("lat"))}}},
                            {"weather", Json::array({Json{{"id", 802}, {"main", "Clouds"}, {"description", "scattered clouds"}, {"icon", "03d"}}})},
                            {"main", {{"temp", 300.0}, {"temp_min", 295.15}, {"temp_max", 303.15}, {"humidity", 40}}},
                            {"wind", {{"speed", 4.1}}},
                            {"dt", 1709632800},
                            {"sys", {{"country", "DE"}}},
                            {"id", 2950159},
                            {"name", "Berlin"},
                            {"cod", 200}});
    });
}

// The prefixes must stay in step with the paths registered in the constructor. "{0}" is left in
// the value literally; any icon name put in its place matches the icon pattern.
std::map<std::string, std::string> OutsideServiceEndpoints::Configuration() const {
    return {{"TWITTER_API_URI", baseUrl_ + "/twitter"},
            {"GRAPH_API_URI", baseUrl_ + "/graph"},
            {"WEATHER_API_URL", baseUrl_ + "/weather/data/2.5"},
            {"WEATHER_ICON_URL", baseUrl_ + "/weather/img/w/{0}"},
            {"WEATHER_API_KEY", WEATHER_KEY},
            {"WEATHER_LATITUDE", "52.52"},
            {"WEATHER_LONGITUDE", "13.405"}};
}

}  // namespace lumora::fakecms
