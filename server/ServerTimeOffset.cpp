/*
 * Measures how far the server's clock is ahead of the device's and keeps the result as a setting.
 * Both public functions ask through AskServerTime and differ in what they do without a usable
 * time: GetServerTimeOffset stores 0, RenewServerTimeOffset keeps the old value.
 */
#include "server/ServerTimeOffset.h"

#include <array>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>

#include "foundation/DeviceRecords.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/SettingsHelper.h"
#include "platform/Clock.h"
#include "server/HttpHelper.h"

namespace lumora::APIHelper {

namespace {

// The shortest fixed-point text that reads back as the same number ("300000", "-1234.5").
std::string NumberText(double value) {
    // A double in this form needs fewer than 350 characters, so the buffer always suffices and the
    // error code is not checked.
    std::array<char, 512> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return std::string(text.data(), result.ptr);
}

// The server's answer to "/time" and the offset it gives; none when it has no usable time.
struct ServerTimeAnswer {
    // True even when the answer held no usable time.
    bool answered = false;
    std::optional<double> offset;
};

ServerTimeAnswer AskServerTime() {
    const auto answer = HttpHelper::HttpGetServiceResponse<LumTime>("/time?time=" + HttpHelper::TimeQueryValue());
    // Read after the answer has arrived, so that the time the request spent on its way out does
    // not count.
    const auto deviceNow = platform::Clock::Current().LocalNow();
    // A missing, zero or negative time is unusable.
    if (!answer || !answer->result || answer->result->currentTime.value_or(0) <= 0) return {answer.has_value(), {}};
    const auto serverNow = LumExtensions::ToDateTime(*answer->result->currentTime);
    // Positive when the server is ahead: 12:05:00 there and 12:00:00 here give 300000.
    return {true, std::chrono::duration<double, std::milli>(serverNow - deviceNow).count()};
}

void StoreOffset(double offset) {
    SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_SERVER_TIME_DIFFERENCE_OFFSET, offset);
    LogHelper::LogMessage("Server time offset in milliseconds: " + NumberText(offset));
}

}  // namespace

void GetServerTimeOffset() {
    try {
        StoreOffset(AskServerTime().offset.value_or(0));
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.GetServerTimeOffset");
    }
}

bool RenewServerTimeOffset() {
    try {
        const ServerTimeAnswer answer = AskServerTime();
        if (answer.offset) StoreOffset(*answer.offset);
        // Tells whether an answer came, not whether an offset was stored.
        return answer.answered;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.RenewServerTimeOffset");
        return false;
    }
}

}  // namespace lumora::APIHelper
