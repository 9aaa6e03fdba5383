/*
 * Answers who this device is and what state it is in: server address, customer, identifiers,
 * stored device record and app version. Values come from two places, the settings behind
 * ReadSetting and AddSetting and the local storage values behind GetLocalStorageValue, while the
 * device record is a JSON file. The server's device id may sit under one key in both places;
 * HasPendingDeviceId moves it to local storage, the only place where GetServerDeviceId looks, so
 * an older id becomes visible there after that call.
 */
#include "foundation/LumUtilityIdentity.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <thread>

#include "foundation/Hexadecimal.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumInfo.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "foundation/SystemIdentification.h"
#include "platform/AppContext.h"

namespace lumora::LumUtility {

namespace {

using C = LumConstants;

// Components absent from a version count lower than any present one.
using Version = std::array<std::int64_t, 4>;

std::string FlatText(const char* key) { return platform::ToText(SettingsHelper::GetLocalStorageValue(key)); }

// Two to four dot-separated non-negative 32-bit integers.
Version ParseVersion(const std::string& text) {
    // With -1 for absent parts "1.2" becomes {1, 2, -1, -1} and sorts below "1.2.0", which is {1,
    // 2, 0, -1}.
    Version version{-1, -1, -1, -1};
    std::size_t component = 0;
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    while (true) {
        std::int32_t value = 0;
        const auto [next, error] = std::from_chars(position, end, value);
        // from_chars accepts a minus sign, hence the test for negative values, and reports
        // 2147483648 as out of range. The component test stops a fifth number before it is written
        // past the array.
        if (error != std::errc{} || next == position || value < 0 || component == version.size())
            throw std::invalid_argument("\"" + text + "\" is not a version number");
        version[component++] = value;
        position = next;
        if (position == end) break;
        if (*position != '.') throw std::invalid_argument("\"" + text + "\" is not a version number");
        // A trailing dot leaves nothing to read, so "1.2." fails in the next round.
        ++position;
    }
    if (component < 2) throw std::invalid_argument("\"" + text + "\" is not a version number");
    return version;
}

}  // namespace

std::string GetBaseURL() { return FlatText(C::API_BASE_URL); }

void SetBaseURL() {
    // A missing or malformed file throws and leaves the stored address as it was; a file that is
    // read but names no address removes it.
    const auto info = ReadJsonFromFilePath<LumInfo>(C::LUM_INFO_FILE_PATH);
    if (info && info->baseURL)
        SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, *info->baseURL);
    else
        SettingsHelper::RemoveLocalStorageKey(C::API_BASE_URL);
}

std::string GetAuthToken() { return FlatText(C::SERVER_DEVICE_AUTH_TOKEN); }

std::int32_t GetCustomerID() { return platform::ToInt32(SettingsHelper::ReadSetting(C::CLIENT_CUSTOMER_ID, false)); }

std::int32_t GetServerDeviceId() {
    return platform::ToInt32(SettingsHelper::GetLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER));
}

std::string GetDeviceIdentifier() {
    const std::string stored =
        platform::ToText(SettingsHelper::ReadSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, false));
    // The stored identifier wins, so the system is asked only while none is stored.
    // ClearAppDataAndSettings carries the value through a reset for the same reason.
    if (!IsBlankText(stored)) return stored;
    const auto systemId = SystemIdentification::SystemIdForPublisher();
    if (systemId.empty()) throw std::runtime_error("the system gives no device identifier");
    const std::string identifier = HexText(systemId, HexCase::Upper);
    SettingsHelper::AddSetting(C::CLIENT_GENERATED_DEVICE_IDENTIFIER, identifier, false);
    return identifier;
}

bool HasPendingDeviceId() {
    const std::string older =
        platform::ToText(SettingsHelper::ReadSetting(C::SERVER_GENERATED_DEVICE_IDENTIFIER, false));
    if (!IsBlankText(older)) {
        // Saved to the new place before it is removed from the old one, so an interruption between
        // the two steps does not lose the id. A value found in the old place overwrites the newer
        // one.
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, older);
        SettingsHelper::RemoveSetting(C::SERVER_GENERATED_DEVICE_IDENTIFIER, false);
    }
    return IsBlankText(FlatText(C::SERVER_GENERATED_DEVICE_IDENTIFIER));
}

bool IsOnboardingNeeded() {
    // HasPendingDeviceId stands first so that its move of an older id happens on every call. For
    // the token mere presence counts, even if its text is blank.
    return HasPendingDeviceId() || !SettingsHelper::GetLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN).has_value();
}

void ClearOnboardLoadStatus() {
    SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_ONBOARDING_LOADED, false);
    SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_ONBOARDING_RELOADED, false);
}

bool IsDeviceActive() { return !platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::APP_NOT_ACTIVE)); }

// Three non-editable settings still count as new, four do not. GetDeviceIdentifier and
// SaveDeviceModel each store one, so adding another such setting shifts the answer.
bool IsNewOnBoarding() { return SettingsHelper::NonEditableSettings().size() <= 3; }

bool IsRabbitMQOnly() { return platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::SETTING_RABBIT_MQ_ALWAYS)); }

std::optional<Device> GetDeviceModel() {
    return ReadJsonFromTextFile<Device>(C::JSON_FILE_NAME_FOR_DEVICE_MODEL, C::JSON_FOLDER_NAME_FOR_DEVICE_MODEL);
}

void SaveDeviceModel(const Device& device) {
    // A device named "Lobby" with server id 42 gives "Lobby(42)", and one without a name gives
    // "(42)".
    const std::string displayName = device.deviceName.value_or("") + "(" + std::to_string(GetServerDeviceId()) + ")";
    SettingsHelper::AddSetting(C::SERVER_GENERATED_DEVICE_IDENTIFIER_WITH_DEVICE_NAME, displayName, false);
    const json::Json record = device;
    SaveStringToTextFile(record.dump(), C::JSON_FILE_NAME_FOR_DEVICE_MODEL, C::JSON_FOLDER_NAME_FOR_DEVICE_MODEL);
}

std::optional<std::vector<PanelModel>> GetPanels() {
    const auto device = GetDeviceModel();
    if (!device) return std::nullopt;
    return device->panels;
}

bool UpdateDeviceModelWithGroupChangeCheck(const std::function<void()>& refreshDeviceModel,
                                           std::chrono::milliseconds settle) {
    const auto before = GetDeviceModel();
    refreshDeviceModel();
    // Blocks the calling thread to give the refresh time to reach the stored file, which is then
    // read again.
    std::this_thread::sleep_for(settle);
    const auto after = GetDeviceModel();
    const auto groupOf = [](const std::optional<Device>& device) {
        // A missing record and a record without a group compare as equal; going from either to
        // group 5 is a change.
        return device ? device->deviceGroupId : std::nullopt;
    };
    return groupOf(before) != groupOf(after);
}

void ClearSettings() {
    // The client device identifier and the customer values are not on this list, so a caller that
    // wants to keep them must read them first.
    platform::AppContext::Current().Settings().RemoveAllExcept(
        {C::API_BASE_URL, C::HOLD_ONBOARDING, C::SETTING_APP_WIDTH, C::SETTING_APP_HEIGHT});
}

std::string GetAppCurrentVersion() {
    std::string text;
    for (const std::int64_t component : ParseVersion(LUMORA_VERSION)) {
        if (!text.empty()) text += '.';
        text += std::to_string(std::max<std::int64_t>(component, 0));
    }
    return text;
}

bool IsVersionGreater(const std::optional<std::string>& newVersion) {
    try {
        std::string current = FlatText(C::SETTING_DOWNLOADED_APP_VERSION);
        LogHelper::LogMessage("Downloaded version  " + current);
        // A version already downloaded takes precedence over the running one, so the same package
        // is not reported as new again.
        if (IsBlankText(current)) current = GetAppCurrentVersion();
        const std::string offered = newVersion.value_or("");
        if (ParseVersion(newVersion.value_or("1.0.0.0")) > ParseVersion(current)) {
            LogHelper::LogMessage("New version available: New Version " + offered + " Current version: " + current);
            return true;
        }
        LogHelper::LogMessage("Already up to date: New Version " + offered + " Current version: " + current);
        return false;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.IsVersionGreater");
        return false;
    }
}

}  // namespace lumora::LumUtility
