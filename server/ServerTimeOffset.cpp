#include "server/ServerTimeOffset.h"

#include <array>
#include <charconv>
#include <chrono>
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
    std::array<char, 512> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return std::string(text.data(), result.ptr);
}

}  // namespace

void GetServerTimeOffset() {
    try {
        double offset = 0;
        const auto answer = HttpHelper::HttpGetServiceResponse<LumTime>("/time?time=" + HttpHelper::TimeQueryValue());
        const auto deviceNow = platform::Clock::Current().LocalNow();
        if (answer && answer->result && answer->result->currentTime.value_or(0) > 0) {
            const auto serverNow = LumExtensions::ToDateTime(*answer->result->currentTime);
            offset = std::chrono::duration<double, std::milli>(serverNow - deviceNow).count();
        }
        SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_SERVER_TIME_DIFFERENCE_OFFSET, offset);
        LogHelper::LogMessage("Server time offset in milliseconds: " + NumberText(offset));
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "APIHelper.GetServerTimeOffset");
    }
}

}  // namespace lumora::APIHelper
