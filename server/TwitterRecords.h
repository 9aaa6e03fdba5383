#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/JsonRecord.h"

// The Twitter API's answers as the player reads them. Member names are the JSON keys; keys not
// listed are ignored and absent ones stay empty.
namespace lumora {

// An error of the Twitter API, or one the player reports in its place.
struct Error {
    std::int32_t code = 0;
    std::optional<std::string> message;
    std::optional<std::string> label;
};
LUM_JSON_RECORD(Error, code, message, label)

// The application-only token answer; access_token is a secret: never log or dump this record.
struct TwitterTokenResponse {
    std::optional<std::string> token_type;
    std::optional<std::string> access_token;
    std::optional<std::vector<Error>> errors;
};
LUM_JSON_RECORD(TwitterTokenResponse, token_type, access_token, errors)

struct Hashtag {
    std::optional<std::string> text;
    json::Json indices;
};
LUM_JSON_RECORD(Hashtag, text, indices)

struct Media {
    json::Json id;
    std::optional<std::string> id_str;
    json::Json indices;
    std::optional<std::string> media_url;
    std::optional<std::string> media_url_https;
    std::optional<std::string> url;
    std::optional<std::string> display_url;
    std::optional<std::string> expanded_url;
    std::optional<std::string> type;
};
LUM_JSON_RECORD(Media, id, id_str, indices, media_url, media_url_https, url, display_url, expanded_url, type)

struct Entities {
    std::optional<std::vector<Hashtag>> hashtags;
    std::optional<std::vector<Media>> media;
};
LUM_JSON_RECORD(Entities, hashtags, media)

struct User {
    json::Json id;
    std::optional<std::string> id_str;
    std::optional<std::string> name;
    std::optional<std::string> screen_name;
    std::optional<std::string> profile_image_url;
    std::optional<std::string> profile_image_url_https;
};
LUM_JSON_RECORD(User, id, id_str, name, screen_name, profile_image_url, profile_image_url_https)

// One tweet.
struct TwitterUserTimeLine {
    std::optional<std::string> created_at;
    json::Json id;
    std::optional<std::string> id_str;
    std::optional<std::string> text;
    std::optional<bool> truncated;
    std::optional<Entities> entities;
    std::optional<std::string> source;
    std::optional<User> user;
    json::Json geo;
    json::Json coordinates;
    json::Json place;
    json::Json contributors;
    std::optional<bool> is_quote_status;
    std::optional<std::int32_t> retweet_count;
};
LUM_JSON_RECORD(TwitterUserTimeLine, created_at, id, id_str, text, truncated, entities, source, user, geo, coordinates,
                place, contributors, is_quote_status, retweet_count)

// A timeline: the tweets as "result" (the transport wraps the API's bare array), or the API's errors.
struct TwitterUserTimeLineResponse {
    std::optional<std::vector<TwitterUserTimeLine>> result;
    std::optional<std::vector<Error>> errors;
};
LUM_JSON_RECORD(TwitterUserTimeLineResponse, result, errors)

}  // namespace lumora
