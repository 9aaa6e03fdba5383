/*
 * Logs the device in to the server and keeps the token it gets in the settings. Both ways in take
 * loginMutex and end in LogIn, which posts the device's identity, sorts the outcome by status and
 * hands an accepted answer to StoreLogin. The result has three forms that callers must tell apart:
 * a token, nothing for a refusal or a 500, and empty text when the login could not be carried out.
 */
#include "server/DeviceLogin.h"

#include <mutex>
#include <stdexcept>

#include "foundation/DeviceRecords.h"
#include "foundation/LumConstants.h"
#include "foundation/LogHelper.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/RequestBodies.h"
#include "foundation/SettingsHelper.h"
#include "server/CurlSession.h"
#include "server/HttpHelper.h"
#include "server/TransportLog.h"

namespace lumora::HttpHelper {

namespace {

constexpr int kStatusUnauthorized = 401;
constexpr int kStatusServerError = 500;
constexpr int kAcceptedAgainCode = 200;

constexpr const char* kLoginSource = "HttpHelper.GetDeviceAuthToken";

// The answer read as a login envelope; never logged or dumped, it carries the token.
LumDeviceLogin ReadLoginAnswer(const std::string& text) {
    // Parsed without exceptions, because a parser error can quote the text it stopped at and would
    // carry that into the log. The messages thrown here are fixed texts.
    const json::Json parsed = json::Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) throw std::invalid_argument("the login answer is no JSON object");
    return parsed.get<LumDeviceLogin>();
}

std::string StoreLogin(const LumDeviceLogin& login, bool raiseEventForActive) {
    // Checked before the first write, so an answer without a device changes no setting.
    if (!login.result || !login.result->device) throw std::invalid_argument("the login answer holds no device");
    LumUtility::SaveDeviceModel(*login.result->device);
    const std::string token = login.result->deviceAuthToken.value_or("");
    SettingsHelper::SaveLocalStorageValue(LumConstants::SERVER_DEVICE_AUTH_TOKEN, token);
    if (!LumUtility::IsBlankText(token) &&
        platform::ToBoolean(SettingsHelper::GetLocalStorageValue(LumConstants::APP_NOT_ACTIVE))) {
        // The mark is cleared before the event goes out, so a listener that reads it already finds
        // the device active.
        SettingsHelper::SaveLocalStorageValue(LumConstants::APP_NOT_ACTIVE, false);
        if (raiseEventForActive) LumEventListner::RaiseAuthenticationStatusChangedEvent(kAcceptedAgainCode);
    }
    return token;
}

// Held by every login: the server forgets a token when it issues the next one.
std::mutex loginMutex;

// The caller must hold loginMutex. It is not recursive, so nothing that runs on this thread during
// a login, event listeners included, may ask for another one.
std::optional<std::string> LogIn(bool raiseEventForActive) {
    // Declared outside the try so that the catch can log it; it stays 0 until the server has
    // answered.
    int statusCode = 0;
    try {
        const std::string address = GetRequestURI("/device/login?time=" + TimeQueryValue());
        if (NoNetwork(address)) return std::string();

        const DeviceLoginBody body{LumUtility::GetServerDeviceId(), LumUtility::GetDeviceIdentifier(),
                                   LumUtility::GetCustomerID()};
        const HttpContent content = JsonContent(body);
        server::CurlRequest request;
        request.method = "POST";
        request.url = address;
        // The request holds only a pointer, so content has to live until PerformRequest returns.
        request.content = &content;
        request.timeout = CurrentTransportLimits().requestTimeout;
        const auto outcome = server::PerformRequest(request);
        if (!outcome.response) {
            server::LogTransferFailure(outcome, kLoginSource, 0);
            return std::string();
        }

        statusCode = outcome.response->StatusCode;
        if (statusCode == kStatusUnauthorized) {
            if (!raiseEventForActive)
                LumEventListner::RaiseAuthenticationStatusChangedEvent(ReadLoginAnswer(outcome.response->Body).code);
            return std::nullopt;
        }
        if (statusCode == kStatusServerError) {
            server::RecordServerError(address);
            return std::nullopt;
        }
        return StoreLogin(ReadLoginAnswer(outcome.response->Body), raiseEventForActive);
    } catch (const std::exception& failure) {
        server::LogFailure(failure, kLoginSource, statusCode);
        return std::string();
    }
}

}  // namespace

// Nothing and blank text both count as no token, so one test covers refusal, missing network and
// failure.
bool HasToken(const std::optional<std::string>& token) { return token && !LumUtility::IsBlankText(*token); }

std::optional<std::string> GetDeviceAuthToken(bool raiseEventForActive) {
    const std::lock_guard lock(loginMutex);
    return LogIn(raiseEventForActive);
}

std::optional<std::string> RenewDeviceAuthToken(const std::string& refusedToken) {
    const std::lock_guard lock(loginMutex);
    // Read under the lock, so a login that finished while this call waited is seen. If two
    // requests are refused with token A, the first logs in and stores B; the second then finds B,
    // which differs from A, and returns it without a login.
    const std::string stored = LumUtility::GetAuthToken();
    if (!LumUtility::IsBlankText(stored) && stored != refusedToken) return stored;
    // A removed device has no server identity left: a login would only sign a wiped device in again.
    if (LumUtility::HasPendingDeviceId()) {
        LogHelper::LogMessage("No server device id stored; the device is not logged in again");
        return std::string();
    }
    return LogIn(false);
}

}  // namespace lumora::HttpHelper
