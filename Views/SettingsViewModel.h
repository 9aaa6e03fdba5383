#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Config.h"
#include "foundation/EventHandlerList.h"
#include "foundation/NotificationBase.h"
#include "foundation/RelayCommand.h"
#include "platform/RemovableDriveWatcher.h"
#include "platform/Task.h"
#include "player/IPageViewModel.h"
#include "Views/SettingModel.h"

namespace lumora {

// The state behind the settings screen and the onboarding page: the settings list with its edit,
// update and cancel commands, the registration status of the onboarding page and the network facts.
// Every property setter raises a property change with the property's name. UI thread, except the
// static sound state, which any thread may use. Create with Create().
class SettingsViewModel final : public NotificationBase,
                                public IPageViewModel,
                                public std::enable_shared_from_this<SettingsViewModel> {
    struct CreateKey {};

public:
    using SettingRow = std::shared_ptr<SettingModel>;
    using SettingCommand = RelayCommand<SettingRow>;

    // The onboarding information takes this share of the window's width beside the settings screen.
    static constexpr double kSettingsScreenShare = 2.5;
    // The status line while the settings may still be changed before the registration.
    static constexpr const char* kUpdateSettingsStatus =
        "Please update all necessary settings if required. Click anywhere to close setting screen and continue...";

    // Adds the two editable keys when missing, reads the network facts once and starts building the
    // settings list.
    static std::shared_ptr<SettingsViewModel> Create();
    explicit SettingsViewModel(CreateKey);
    ~SettingsViewModel() override;
    SettingsViewModel(const SettingsViewModel&) = delete;
    SettingsViewModel& operator=(const SettingsViewModel&) = delete;

    // The rows; "ListOfSettings" changes after every rebuild.
    const std::vector<SettingRow>& ListOfSettings() const { return listOfSettings_; }

    const std::string& DeviceRegisterStatus() const { return deviceRegisterStatus_; }
    void SetDeviceRegisterStatus(std::string value);
    bool RetryButtonVisible() const { return retryButtonVisible_; }
    void SetRetryButtonVisible(bool value);
    const std::string& DeviceID() const { return deviceID_; }
    void SetDeviceID(std::string value);
    bool DeviceIdVisibility() const { return deviceIdVisibility_; }
    void SetDeviceIdVisibility(bool value);
    double OnBoardingScreenWidth() const { return onBoardingScreenWidth_; }
    void SetOnBoardingScreenWidth(double value);
    const std::string& NetworkStatus() const { return networkStatus_; }
    void SetNetworkStatus(std::string value);
    const std::string& DeviceIpAddress() const { return deviceIpAddress_; }
    void SetDeviceIpAddress(std::string value);
    const std::string& NetworkProfileName() const { return networkProfileName_; }
    void SetNetworkProfileName(std::string value);
    const std::string& NetworkMacAddress() const { return networkMacAddress_; }
    void SetNetworkMacAddress(std::string value);

    // The offline import's controls: the Copy button, the password box and its status line.
    bool CopyButtonVisibility() const { return copyButtonVisibility_; }
    void SetCopyButtonVisibility(bool value);
    bool UserPasswordVisibility() const { return userPasswordVisibility_; }
    void SetUserPasswordVisibility(bool value);
    const std::string& DecryptionPassword() const { return decryptionPassword_; }
    void SetDecryptionPassword(std::string value);
    const std::string& CopyStatus() const { return copyStatus_; }
    void SetCopyStatus(std::string value);
    // "#000000", "#FF0000" or "#008000".
    const std::string& CopyStatusForgroundColor() const { return copyStatusForgroundColor_; }
    void SetCopyStatusForgroundColor(std::string value);

    // The page that owns the view model; "CurrentPage" changes with it.
    std::shared_ptr<IPage> CurrentPage() const { return currentPage_.lock(); }
    void SetCurrentPage(std::weak_ptr<IPage> page) override;
    // Shows the Copy control while a removable drive is attached (also one attached before); a
    // removal closes the password box, and the Copy control goes with the last drive. The events
    // reach the view model on the dispatcher of CurrentPage.
    void StartWatcher() override;

    // OfflineDataLoaded (of IPageViewModel) is raised on the UI thread when an import completed.
    // Whether the drive's top level holds a file whose name contains the package name.
    static bool USBFileExist(const std::filesystem::path& drive);

    // Opens the password box when a drive holds the package.
    void CopyDataCommandClick();
    void CancelCopyCommandClick();
    // Imports the package of every drive that holds one with the typed password.
    platform::Task<void> StartCopyCommandClick();

    // Set by the first registration loop and never reset: a later start needs isRetry.
    bool OnboardingStarted = false;

    // Created on first use; their argument is the row.
    SettingCommand& SettingEditCommand();
    SettingCommand& SettingUpdateCommand();
    SettingCommand& SettingCancelCommand();

    // Rebuilds the rows from the store on the UI thread: the editable keys sorted, then the others.
    platform::Task<void> GetSettingList() override;

    void SettingEditCommandClick(const SettingRow& row);
    // Validates the row's value, stores it and raises the local-server and customer changes.
    platform::Task<void> SettingUpdateCommandClick(SettingRow row);
    void SettingCancelCommandClick(const SettingRow& row);
    // Back to the stored value, showing.
    void CancelSetting(SettingModel& row);
    void ShowSettingErrorMessage(SettingModel& row, std::string message);

    // Fetches the configuration from the server and applies it.
    platform::Task<void> UpdateDeviceConfig();
    platform::Task<void> UpdateDeviceConfig(LumDeviceConfigurations configurations);

    // The network facts afresh: "NA" for address, profile and adapter without network.
    void LoadDeviceInformation();

    // Registers the device with its customer, waits until the server has accepted it and has given
    // its token, fetches the default background images and shows the main page. Without a customer
    // it only asks for the customer code; a failure after the registration offers Retry.
    platform::Task<void> CheckDeviceRegistered(bool isRetry);

    // The device-wide sound state: the settings "IsMuted" and "VolumeLevel".
    static bool IsMuted();
    // Does nothing when equal to the stored state; else stores it and raises the mute change.
    static void SetIsMuted(bool muted);
    static double VolumeLevel();
    // Stores it and raises the volume change.
    static void SetVolumeLevel(double level);

    // The width of the application's window; 0 without one.
    static double WindowWidth();

private:
    template <typename T>
    void Set(T& field, T value, std::string_view name);
    void RecordAcceptance(const std::optional<std::int32_t>& serverDeviceId);
    void ShowCopyStatus(std::string text, const char* colour);
    // One drive's import; true when the whole import must end.
    platform::Task<bool> ImportFromDrive(std::filesystem::path drive);
    void DriveAdded(const std::string& drive);
    void DriveRemoved(const std::string& drive);

    std::vector<SettingRow> listOfSettings_;
    std::string deviceRegisterStatus_;
    bool retryButtonVisible_ = false;
    std::string deviceID_;
    bool deviceIdVisibility_ = false;
    double onBoardingScreenWidth_ = 0;
    std::string networkStatus_;
    std::string deviceIpAddress_;
    std::string networkProfileName_;
    std::string networkMacAddress_;
    bool copyButtonVisibility_ = false;
    bool userPasswordVisibility_ = false;
    std::string decryptionPassword_;
    std::string copyStatus_;
    std::string copyStatusForgroundColor_ = "#000000";
    std::weak_ptr<IPage> currentPage_;
    std::unique_ptr<platform::RemovableDriveWatcher> deviceWatcher_;
    std::set<std::string> attachedDrives_;
    std::unique_ptr<SettingCommand> settingEditCommand_;
    std::unique_ptr<SettingCommand> settingUpdateCommand_;
    std::unique_ptr<SettingCommand> settingCancelCommand_;
};

}  // namespace lumora
