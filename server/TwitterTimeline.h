#pragma once

#include <optional>
#include <string>

#include "server/TwitterRecords.h"

namespace lumora::APIHelper {

// The latest tweets of an account, without reposts, for the Twitter renderer. The application's
// keys come from "twitterSDKConsumerKey" and "twitterSDKClientKey"; the token from the API's
// "/oauth2/token". Each tweet's "created_at" is rewritten as "yyyy-MM-dd HH:mm:ss" (UTC, as sent;
// left as it was when it does not parse). Missing keys, or a token refused with errors, give one
// error with code 401 and label "Unauthorized"; a failed timeline request gives none. Blocks.
std::optional<TwitterUserTimeLineResponse> GetTwitterUserTimeLines(const std::string& screenName,
                                                                   int maxNoOfRecordsToGet);

// The tweet time "ddd MMM dd HH:mm:ss +0000 yyyy" as "yyyy-MM-dd HH:mm:ss"; none when it does not
// parse exactly (the day name must fit the date).
std::optional<std::string> TweetTimeText(const std::string& createdAt);

}  // namespace lumora::APIHelper
