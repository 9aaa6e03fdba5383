/*
 * Fetches the Facebook access token through the server, stores it as a setting and tells listeners
 * about it. GetFacebookAccessToken only queues the work, and RefreshFacebookAccessToken catches
 * standard exceptions itself because no caller waits for it on the pool.
 */
#include "server/FacebookAccessToken.h"

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/RequestBodies.h"
#include "foundation/SettingsHelper.h"
#include "platform/ThreadPool.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

namespace {

constexpr int kStatusBadRequest = 400;

}  // namespace

void GetFacebookAccessToken() { platform::ThreadPool::Shared().Submit(&RefreshFacebookAccessToken); }

void RefreshFacebookAccessToken() {
    try {
        const HttpHelper::HeaderList headers{
            {LumConstants::AUTHORIZATION, "Bearer " + LumUtility::GetAuthToken()},
            {LumConstants::CUSTOMER_ID_KEY, std::to_string(LumUtility::GetCustomerID())}};
        const auto [response, model] = HttpHelper::HttpPostServiceWithHTTPResponse<FacebookAccessTokenModel>(
            EmptyBody{}, "/facebook/access-token", 0, headers);
        if (model && model->result)
            SettingsHelper::SaveLocalStorageValue(LumConstants::FACEBOOK_ACCESS_TOKEN_KEY,
                                                  model->result->access_token.value_or(""));
        // Tested after the result, so a 400 empties the setting even if its body held a token.
        // With neither a result nor a 400 the stored token stays.
        if (response && response->StatusCode == kStatusBadRequest)
            SettingsHelper::SaveLocalStorageValue(LumConstants::FACEBOOK_ACCESS_TOKEN_KEY, std::string());
        // Raised after the setting is written, so a listener that reads it gets the new value.
        LumEventListner::RaiseFacebookTokenChangedEvent();
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.GetFacebookAccessToken");
    }
}

}  // namespace lumora::APIHelper
