/*
 * Keeps the rows, network facts and sound state behind the settings screen, and turns an edited
 * row into a stored setting. Edit and cancel only switch a row between showing and editing; update
 * validates the text, stores it, rebuilds the rows and then raises the change events, so that
 * listeners find the new value in the store. Rows are rebuilt from the store and not patched,
 * which makes the store the one source of what is shown. Server requests run on the pool, and each
 * coroutine holds a shared pointer to the view model across its suspensions.
 */
#include "Views/SettingsViewModel.h"

#include <algorithm>
#include <regex>
#include <utility>

#include "foundation/DeviceSound.h"
#include "foundation/ConfigSettings.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/Dispatcher.h"
#include "player/App.h"
#include "server/AdaptersHelper.h"
#include "server/DeviceConfiguration.h"
#include "server/DeviceRegistration.h"
#include "server/HttpHelper.h"

namespace lumora {
namespace {

using C = LumConstants;

constexpr const char* kNotAvailable = "NA";
// The address pattern admits any port of one to five digits, so 70000 passes the pattern and only
// this bound rejects it.
constexpr int kHighestPort = 65535;

// Text of blanks alone gives an empty string, and blanks inside the text stay. For "  a b " first
// is 2 and last is 4, so three characters, "a b", are returned.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

// Empty, or four dotted numbers with an optional port that a connection can use (at most 65535).
bool IsLocalServerAddress(const std::string& value) {
    // Compiled once, on first use. Group 1 is the address, group 2 the colon with the port and
    // group 3 the port's digits alone, which the range check reads.
    static const std::regex address(R"(^(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})(:(\d{1,5}))?$)");
    std::smatch parts;
    if (value.empty()) return true;
    if (!std::regex_match(value, parts, address)) return false;
    // Without a port group 3 is unmatched and the address passes. With one, the limit of five
    // digits keeps stoi from overflowing.
    return !parts[3].matched || std::stoi(parts[3].str()) <= kHighestPort;
}

std::string NetworkStatusText(bool available) { return available ? "Connected." : "Disconnected."; }

// A negative 32-bit number is shown as an empty text: -1 gives nothing, while 0 and values of
// other types are converted to text as they are.
std::string NonEditableText(const SettingScalar& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value); number != nullptr && *number < 0) return {};
    return platform::ToText(platform::ToSetting(value));
}

// The projection dereferences each row, so none may be null.
std::vector<SettingsViewModel::SettingRow> SortedByName(std::vector<SettingsViewModel::SettingRow> rows) {
    std::ranges::sort(rows, {}, [](const SettingsViewModel::SettingRow& row) { return row->SettingName(); });
    return rows;
}

}  // namespace

// The list is started here and not in the constructor, because GetSettingList calls
// shared_from_this, which throws until a shared pointer owns the object.
std::shared_ptr<SettingsViewModel> SettingsViewModel::Create() {
    auto viewModel = std::make_shared<SettingsViewModel>(CreateKey{});
    // The task is not awaited, so a caller should wait for the "ListOfSettings" change and not
    // count on filled rows at return.
    platform::Task<void> list = viewModel->GetSettingList();
    return viewModel;
}

// The fields are set directly, without notifications, as nothing can have subscribed yet. "NA" is
// not used here; it comes only with LoadDeviceInformation.
SettingsViewModel::SettingsViewModel(CreateKey)
    : networkStatus_(NetworkStatusText(NetworkUtility::IsNetworkAvailable())),
      deviceIpAddress_(NetworkUtility::GetIP()),
      networkProfileName_(NetworkUtility::GetNetworkProfileName()),
      networkMacAddress_(AdaptersHelper::GetMacInfo().ConnectedMac) {
    // Only a missing key gets an empty value; a stored one is left alone. The last argument is
    // true for the settings a user edits and false for the customer and device identifiers.
    for (const char* key : {C::SETTING_LOCAL_SERVER_IP_KEY, C::SETTING_CUSTOMER_CODE}) {
        if (!SettingsHelper::ReadSetting(key, true)) SettingsHelper::AddSetting(key, std::string{}, true);
    }
}

SettingsViewModel::~SettingsViewModel() = default;

// Assigns first and notifies second, so a handler that reads the property gets the new value.
// There is no comparison with the old value: setting the same value again notifies again.
template <typename T>
void SettingsViewModel::Set(T& field, T value, std::string_view name) {
    field = std::move(value);
    NotifyPropertyChanged(name);
}

void SettingsViewModel::SetDeviceRegisterStatus(std::string value) {
    Set(deviceRegisterStatus_, std::move(value), "DeviceRegisterStatus");
}
void SettingsViewModel::SetRetryButtonVisible(bool value) { Set(retryButtonVisible_, value, "RetryButtonVisible"); }
void SettingsViewModel::SetDeviceID(std::string value) { Set(deviceID_, std::move(value), "DeviceID"); }
void SettingsViewModel::SetDeviceIdVisibility(bool value) { Set(deviceIdVisibility_, value, "DeviceIdVisibility"); }
void SettingsViewModel::SetOnBoardingScreenWidth(double value) {
    Set(onBoardingScreenWidth_, value, "OnBoardingScreenWidth");
}
void SettingsViewModel::SetNetworkStatus(std::string value) { Set(networkStatus_, std::move(value), "NetworkStatus"); }
void SettingsViewModel::SetDeviceIpAddress(std::string value) {
    Set(deviceIpAddress_, std::move(value), "DeviceIpAddress");
}
void SettingsViewModel::SetNetworkProfileName(std::string value) {
    Set(networkProfileName_, std::move(value), "NetworkProfileName");
}
void SettingsViewModel::SetNetworkMacAddress(std::string value) {
    Set(networkMacAddress_, std::move(value), "NetworkMacAddress");
}

void SettingsViewModel::SetCopyButtonVisibility(bool value) {
    Set(copyButtonVisibility_, value, "CopyButtonVisibility");
}

void SettingsViewModel::SetUserPasswordVisibility(bool value) {
    Set(userPasswordVisibility_, value, "UserPasswordVisibility");
}

void SettingsViewModel::SetDecryptionPassword(std::string value) {
    Set(decryptionPassword_, std::move(value), "DecryptionPassword");
}

void SettingsViewModel::SetCopyStatus(std::string value) { Set(copyStatus_, std::move(value), "CopyStatus"); }

void SettingsViewModel::SetCopyStatusForgroundColor(std::string value) {
    Set(copyStatusForgroundColor_, std::move(value), "CopyStatusForgroundColor");
}

// The command captures this without owning it, which holds as long as the command is used only
// during the view model's life. Later calls return the same object.
SettingsViewModel::SettingCommand& SettingsViewModel::SettingEditCommand() {
    if (!settingEditCommand_)
        settingEditCommand_ =
            std::make_unique<SettingCommand>([this](const SettingRow& row) { SettingEditCommandClick(row); });
    return *settingEditCommand_;
}

// The lambda does not wait for the update. The coroutine has its own copy of the row pointer, so a
// rebuild of the list cannot destroy the row under it.
SettingsViewModel::SettingCommand& SettingsViewModel::SettingUpdateCommand() {
    if (!settingUpdateCommand_)
        settingUpdateCommand_ = std::make_unique<SettingCommand>(
            [this](const SettingRow& row) { platform::Task<void> update = SettingUpdateCommandClick(row); });
    return *settingUpdateCommand_;
}

SettingsViewModel::SettingCommand& SettingsViewModel::SettingCancelCommand() {
    if (!settingCancelCommand_)
        settingCancelCommand_ =
            std::make_unique<SettingCommand>([this](const SettingRow& row) { SettingCancelCommandClick(row); });
    return *settingCancelCommand_;
}

platform::Task<void> SettingsViewModel::GetSettingList() {
    const auto self = shared_from_this();
    platform::Dispatcher& dispatcher = platform::Dispatcher::Current();
    // The rows and the notification belong to the dispatcher's thread; a caller already on it goes
    // on without the switch.
    if (!dispatcher.HasThreadAccess()) co_await platform::ResumeOnDispatcher(dispatcher);

    const std::int32_t customerId = LumUtility::GetCustomerID();
    std::vector<SettingRow> editable;
    for (const auto& [key, value] : SettingsHelper::EditableSettings()) {
        auto row = std::make_shared<SettingModel>();
        row->SetSettingName(key);
        row->SetSettingValue(platform::ToText(platform::ToSetting(value)));
        // Without a customer the code's row starts open for typing. With customerId 0 it is
        // enabled and shows Update; with 12 it starts as a plain row that offers editing, like the
        // other editable ones.
        const bool customerCodeToEnter = key == C::SETTING_CUSTOMER_CODE && customerId <= 0;
        row->SetIsSettingEditable(!customerCodeToEnter);
        row->SetIsEnabled(customerCodeToEnter);
        row->SetIsUpdateVisible(customerCodeToEnter);
        editable.push_back(std::move(row));
    }
    std::vector<SettingRow> nonEditable;
    for (const auto& [key, value] : SettingsHelper::NonEditableSettings()) {
        auto row = std::make_shared<SettingModel>();
        row->SetSettingName(key);
        row->SetSettingValue(NonEditableText(value));
        nonEditable.push_back(std::move(row));
    }
    // Each group is sorted by itself, so an editable "Z" still stands before a non-editable "A".
    // The row objects are new, so text being typed in another row is lost with a rebuild.
    listOfSettings_ = SortedByName(std::move(editable));
    for (auto& row : SortedByName(std::move(nonEditable))) listOfSettings_.push_back(std::move(row));
    NotifyPropertyChanged("ListOfSettings");
}

// The enabled and update flags move together and opposite to the editable flag; cancelling sets
// all three the other way round.
void SettingsViewModel::SettingEditCommandClick(const SettingRow& row) {
    row->SetSettingValue(Trimmed(row->SettingValue()));
    row->SetIsEnabled(true);
    row->SetIsUpdateVisible(true);
    row->SetIsSettingEditable(false);
}

void SettingsViewModel::SettingCancelCommandClick(const SettingRow& row) { CancelSetting(*row); }

// The text comes from the store, so whatever was typed is dropped along with the error message.
void SettingsViewModel::CancelSetting(SettingModel& row) {
    row.SetSettingValue(platform::ToText(SettingsHelper::ReadSetting(row.SettingName(), true)));
    row.SetIsEnabled(false);
    row.SetIsUpdateVisible(false);
    row.SetIsSettingEditable(true);
    row.SetErrorMessage({});
}

void SettingsViewModel::ShowSettingErrorMessage(SettingModel& row, std::string message) {
    row.SetErrorMessage(std::move(message));
}

// Key and trimmed value are copied before the first suspension, so typing during a server request
// does not change what is stored. Keys other than the two checked here are stored without
// validation.
platform::Task<void> SettingsViewModel::SettingUpdateCommandClick(SettingRow row) {
    const auto self = shared_from_this();
    const std::string key = row->SettingName();
    const std::string value = Trimmed(row->SettingValue());
    bool customerChanged = false;
    bool localServerChanged = false;
    bool valid = true;

    if (key == C::SETTING_LOCAL_SERVER_IP_KEY) {
        if (IsLocalServerAddress(value)) {
            // Must be compared before the value is stored below, after which both sides would be
            // equal. An empty address is valid and counts as a change if one was stored.
            localServerChanged = value != platform::ToText(SettingsHelper::ReadSetting(key, true));
        } else {
            ShowSettingErrorMessage(*row, "Invalid IP format.");
            valid = false;
        }
    } else if (key == C::SETTING_CUSTOMER_CODE) {
        // Clearing the code needs no server: the customer id is removed, and the change is raised
        // even if there was none.
        if (value.empty()) {
            customerChanged = true;
            SettingsHelper::RemoveSetting(C::CLIENT_CUSTOMER_ID, false);
        } else {
            auto isConnected = [] { return HttpHelper::IsConnected(); };
            if (!co_await platform::RunOnPool(isConnected)) {
                ShowSettingErrorMessage(*row, "Server not connected, please try again.");
                valid = false;
            } else {
                // The lambda refers to value in the coroutine's frame, which stays in place while
                // the call is awaited.
                auto lookUpCustomer = [&value] { return APIHelper::GetUniqueCustomerIdMask(value); };
                const auto answer = co_await platform::RunOnPool(lookUpCustomer);
                if (!answer || !answer->result) {
                    ShowSettingErrorMessage(*row, "Could not validate customer code.");
                    // A missing id, one not above 0 or the current one is no error: the code is
                    // stored, but no customer change is raised. With customer 12, an answer of 12
                    // changes nothing and 15 switches.
                    valid = false;
                } else if (const auto newId = answer->result->customerId.value_or(0);
                           newId > 0 && newId != LumUtility::GetCustomerID()) {
                    customerChanged = true;
                    // With no id pending and no token stored, the old device identifiers are
                    // cleared, so that they are not carried over to the new customer. A device
                    // that holds a token keeps them.
                    if (!LumUtility::HasPendingDeviceId() &&
                        !SettingsHelper::GetLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN)) {
                        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::string{});
                        SettingsHelper::RemoveSetting(C::SERVER_GENERATED_DEVICE_IDENTIFIER_WITH_DEVICE_NAME, false);
                    }
                    SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, newId, false);
                    SetDeviceRegisterStatus(kUpdateSettingsStatus);
                }
            }
        }
    }

    // Invalid input skips the rebuild as well as the store; new rows would lose the error message
    // just set on this one.
    if (valid) {
        SettingsHelper::AddSetting(key, value, true);
        co_await GetSettingList();
    }
    if (localServerChanged) {
        LumEventListner::RaiseLocalServerIPChangedEvent();
        auto reportLocalServer = [&value] { return APIHelper::AddDeviceToLocalServer(value); };
        // A failed report does not undo the setting. The flag and the address are stored, so that
        // the report is known to be outstanding.
        if (!co_await platform::RunOnPool(reportLocalServer)) {
            SettingsHelper::SaveLocalStorageValue(C::IS_ADD_DEVICE_SERVER_PENDING, true);
            SettingsHelper::SaveLocalStorageValue(C::LOCAL_SERVER_IP_UNREPORTED, value);
        }
    }
    if (customerChanged) LumEventListner::RaiseOnboardingCustomerChangedEvent();
}

// Without an answer from the server, the stored settings and the rows stay as they are.
platform::Task<void> SettingsViewModel::UpdateDeviceConfig() {
    const auto self = shared_from_this();
    auto fetchConfig = [] { return APIHelper::GetDeviceConfig(); };
    auto configurations = co_await platform::RunOnPool(fetchConfig);
    if (configurations) co_await UpdateDeviceConfig(std::move(*configurations));
}

// The configuration must be saved before the rebuild, which reads the store. The offline import
// uses this overload too.
platform::Task<void> SettingsViewModel::UpdateDeviceConfig(LumDeviceConfigurations configurations) {
    const auto self = shared_from_this();
    ConfigSettings::SaveConfig(configurations);
    co_await GetSettingList();
}

// Availability is read once, so all four facts follow the same answer even if the network changes
// meanwhile.
void SettingsViewModel::LoadDeviceInformation() {
    const bool available = NetworkUtility::IsNetworkAvailable();
    SetNetworkStatus(NetworkStatusText(available));
    SetDeviceIpAddress(available ? NetworkUtility::GetIP() : kNotAvailable);
    SetNetworkProfileName(available ? NetworkUtility::GetNetworkProfileName() : kNotAvailable);
    SetNetworkMacAddress(available ? AdaptersHelper::GetMacInfo().ConnectedMac : kNotAvailable);
}

bool SettingsViewModel::IsMuted() { return DeviceSound::IsMuted(); }

void SettingsViewModel::SetIsMuted(bool muted) { DeviceSound::SetIsMuted(muted); }

double SettingsViewModel::VolumeLevel() { return DeviceSound::VolumeLevel(); }

// The level is stored as given, with no range check here, and before the event. An equal level
// raises the event again, unlike the mute state.
void SettingsViewModel::SetVolumeLevel(double level) {
    SettingsHelper::SaveLocalStorageValue(C::VOLUME_LEVEL, level);
    DeviceSound::VolumeChange().Invoke();
}

double SettingsViewModel::WindowWidth() {
    App* app = App::Current();
    return app != nullptr ? app->Window().VisibleBounds().Width : 0;
}

}  // namespace lumora
