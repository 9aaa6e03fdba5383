/*
 * Imports an encrypted package from removable drives and reports its progress through a status
 * line. The drive watcher keeps the set of attached drives, which decides whether Copy is offered;
 * Copy opens the password box, and the start command then takes the drives one after another. For
 * each it checks the space, decrypts, unpacks, finds the device's folder, reads, commits and
 * applies the configuration, in that order, since each step needs the result of the one before.
 * File work runs on the pool. The status text also carries state: success is announced only if no
 * warning has replaced it.
 */
#include <algorithm>
#include <stdexcept>

#include "Views/OfflinePackage.h"
#include "Views/SettingsViewModel.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExceptions.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilityStorage.h"
#include "foundation/SettingsHelper.h"
#include "platform/Dispatcher.h"
#include "platform/RemovableDrives.h"
#include "player/App.h"

namespace lumora {
namespace fs = std::filesystem;

namespace {

using C = LumConstants;

constexpr const char* kBlack = "#000000";
constexpr const char* kRed = "#FF0000";
constexpr const char* kGreen = "#008000";

// Six digits followed by six lower-case letters.
bool IsPlaceholderToken(const std::string& token) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
    // The length is tested first, so that the iterators at offset 6 stay in range. "123456abcdef"
    // passes; "12345abcdefg" has the length but a letter in sixth place, and fails.
    return token.size() == 12 && std::all_of(token.begin(), token.begin() + 6, isDigit) &&
           std::all_of(token.begin() + 6, token.end(), isLower);
}

}  // namespace

// Only a weak pointer is kept, so the view model does not keep its page alive. Set the page before
// StartWatcher, which picks its dispatcher from it.
void SettingsViewModel::SetCurrentPage(std::weak_ptr<IPage> page) {
    currentPage_ = std::move(page);
    NotifyPropertyChanged("CurrentPage");
}

void SettingsViewModel::StartWatcher() {
    // A second call keeps the first watcher and its dispatcher, even if the page has changed
    // since.
    if (deviceWatcher_) return;
    const std::shared_ptr<IPage> page = CurrentPage();
    platform::Dispatcher* dispatcher = page ? &page->PageDispatcher() : &platform::Dispatcher::Current();
    // The handlers hold a weak pointer, so neither the watcher nor a posted call prolongs the view
    // model's life. It is locked only when the call runs on the dispatcher; an event that arrives
    // too late is dropped.
    const std::weak_ptr<SettingsViewModel> weak = weak_from_this();
    const auto onPage = [weak, dispatcher](void (SettingsViewModel::*handler)(const std::string&)) {
        return [weak, dispatcher, handler](const std::string& drive) {
            dispatcher->Post([weak, handler, drive] {
                if (const auto self = weak.lock()) (self.get()->*handler)(drive);
            });
        };
    };
    deviceWatcher_ = platform::RemovableDriveWatcher::Create();
    // Both handlers are set before Start, so that no drive reported at once is missed.
    deviceWatcher_->Added = onPage(&SettingsViewModel::DriveAdded);
    deviceWatcher_->Removed = onPage(&SettingsViewModel::DriveRemoved);
    deviceWatcher_->Start();
}

void SettingsViewModel::DriveAdded(const std::string& drive) {
    attachedDrives_.insert(drive);
    SetCopyButtonVisibility(true);
}

// With two drives attached, removing one leaves Copy visible but still closes the password box,
// whichever drive held the package. Removing an unknown drive does no harm to the set.
void SettingsViewModel::DriveRemoved(const std::string& drive) {
    attachedDrives_.erase(drive);
    if (attachedDrives_.empty()) SetCopyButtonVisibility(false);
    SetUserPasswordVisibility(false);
}

bool SettingsViewModel::USBFileExist(const fs::path& drive) {
    std::error_code failure;
    // A drive that cannot be opened or read further ends the loop through the error code and
    // counts as holding no package.
    for (fs::directory_iterator item(drive, failure), end; !failure && item != end; item.increment(failure))
        if (item->is_regular_file() && item->path().filename().string().find(C::LUMFOLDER_NAME) != std::string::npos)
            return true;
    return false;
}

// Raises two changes, the text first, so a listener can briefly see the new text with the old
// colour.
void SettingsViewModel::ShowCopyStatus(std::string text, const char* colour) {
    SetCopyStatus(std::move(text));
    SetCopyStatusForgroundColor(colour);
}

void SettingsViewModel::CopyDataCommandClick() {
    try {
        bool found = false;
        // The old status and password are cleared only when a package is found; several matching
        // drives just repeat the same reset.
        for (const auto& drive : platform::RemovableDrives::List()) {
            if (!USBFileExist(drive)) continue;
            found = true;
            SetUserPasswordVisibility(true);
            SetCopyStatus({});
            SetDecryptionPassword({});
        }
        if (!found) {
            ShowCopyStatus(C::USB_OFFLINE_FILE_NOT_EXIST, kRed);
            SetUserPasswordVisibility(false);
        }
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "SettingsViewModel.CopyDataCommandClick");
    }
}

void SettingsViewModel::CancelCopyCommandClick() {
    SetCopyStatus({});
    SetDecryptionPassword({});
    SetUserPasswordVisibility(false);
}

platform::Task<void> SettingsViewModel::StartCopyCommandClick() {
    auto self = shared_from_this();
    SetUserPasswordVisibility(true);
    SetCopyStatus({});
    // The box was made visible above and stays open here, so that the password can be typed.
    if (decryptionPassword_.empty()) {
        ShowCopyStatus(C::USB_PASSWORD_NOT_EMPTY, kRed);
        co_return;
    }
    SetUserPasswordVisibility(false);
    ShowCopyStatus(C::USB_PROCESSING, kBlack);
    bool found = false;
    for (const auto& drive : platform::RemovableDrives::List()) {
        if (!USBFileExist(drive)) continue;
        found = true;
        // Only a failed unpacking returns true and ends the run. After other failures the next
        // drive is tried, and its status replaces the earlier one.
        if (co_await ImportFromDrive(drive)) co_return;
    }
    if (!found) {
        ShowCopyStatus(C::USB_OFFLINE_FILE_NOT_EXIST, kRed);
        SetUserPasswordVisibility(false);
    }
}

platform::Task<bool> SettingsViewModel::ImportFromDrive(fs::path drive) {
    try {
        const fs::path packageFile = drive / C::LUMFOLDER_NAME;
        // Throws if no file has exactly this name, which leads to the handler at the end.
        const std::uint64_t size = fs::file_size(packageFile);
        // More than twice the package's size must be free: a package of 3 GB is refused with
        // exactly 6 GB. The exception is only built for the log, not thrown.
        if (LumUtility::GetFreeSpace() <= 2 * size) {
            ShowCopyStatus(C::USB_NO_FREE_SPACE, kRed);
            LogHelper::ExceptionLogging(DevieStorageFullException(), "SettingsViewModel.StartCopyCommandClick");
            co_return false;
        }
        // One package object is shared by the steps on the pool, since unpacking and reading build
        // on what decryption left.
        auto package = std::make_shared<OfflinePackage>(packageFile);
        // Copied so that the pool does not read a field that the user can change meanwhile.
        const std::string password = decryptionPassword_;
        auto decrypt = [package, password] { return package->CopyAndDecrypt(password); };
        if (!co_await platform::RunOnPool(decrypt)) {
            ShowCopyStatus(C::USB_WRONG_PASSWORD, kRed);
            co_return false;
        }
        SetCopyStatus(C::USB_UNZIPPING);
        // Caught inside the pool call to tell a failed unpacking, which ends the whole import,
        // from other errors, which reach the outer handler.
        auto extract = [package] {
            try {
                package->Extract();
                return true;
            } catch (const std::exception& failure) {
                LogHelper::ExceptionLogging(failure, "SettingsViewModel.StartCopyCommandClick");
                return false;
            }
        };
        if (!co_await platform::RunOnPool(extract)) {
            ShowCopyStatus(C::USB_UNZIPPING_FAILED, kRed);
            co_return true;
        }

        // Read once, before the identifiers are stored below, so that the whole import keeps to
        // one answer.
        const bool pending = LumUtility::HasPendingDeviceId();
        std::optional<std::int32_t> onboardingId;
        if (pending) {
            // Checked before anything is committed or stored as a setting, so a bad token leaves
            // the device's registration as it was.
            if (!IsPlaceholderToken(C::DUMMY_AUTH_TOKEN()))
                throw std::runtime_error("the configuration has no placeholder token \"DUMMY_AUTH_TOKEN\" of six digits "
                                         "and six lower-case letters; the device cannot be onboarded offline");
            SetCopyStatus(C::USB_ONBOARDING);
            onboardingId = package->OnboardingDeviceId();
        }
        // The package's own id comes first: with 41 in the package, folder 41 is looked for,
        // whatever id is stored.
        const std::int32_t serverDeviceId = onboardingId.value_or(LumUtility::GetServerDeviceId());
        if (!package->HasDeviceFolder(serverDeviceId)) {
            ShowCopyStatus(C::USB_DEVICE_ID_FOLDER_NOT_EXIST, kRed);
            co_return false;
        }
        // This text marks an import without warnings so far. Missing parts below replace it, the
        // last one winning, but the parts that are there are still committed.
        ShowCopyStatus(C::USB_SYNCING_SCHEDULE, kBlack);
        auto read = [package, serverDeviceId] { return package->Read(serverDeviceId); };
        const OfflinePackage::Contents contents = co_await platform::RunOnPool(read);
        if (!contents.schedule) ShowCopyStatus(C::USB_NO_SCHEDULE, kRed);
        if (!contents.hasLayoutFolder) ShowCopyStatus(C::USB_NO_CAMPAIGN, kRed);
        if (!contents.hasContentFolder) ShowCopyStatus(C::USB_CONTENT_FOLDER_NOT_EXIST, kRed);
        auto commit = [&contents] { OfflinePackage::Commit(contents); };
        co_await platform::RunOnPool(commit);
        // Stored only after the commit, so that a commit that throws does not leave the device
        // with an id and no content.
        if (pending && onboardingId) {
            SettingsHelper::AddSetting(C::SERVER_GENERATED_DEVICE_IDENTIFIER_WITH_DEVICE_NAME, *onboardingId, false);
            SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::to_string(*onboardingId));
        }
        if (contents.configuration) co_await UpdateDeviceConfig(*contents.configuration);
        // The token comes last, after content, id and configuration, and only then does the main
        // page open. Without an application the navigation is left out.
        if (pending) {
            SettingsHelper::SaveLocalStorageValue(C::SERVER_DEVICE_AUTH_TOKEN, C::DUMMY_AUTH_TOKEN());
            if (App* app = App::Current()) app->Window().Navigate(AppPage::Main, {});
        }
        // With a missing layout folder, for instance, the red message stays and OfflineDataLoaded
        // is not raised, although the rest was imported.
        if (copyStatus_ == C::USB_SYNCING_SCHEDULE) {
            ShowCopyStatus(C::USB_SYNC_COMPLETED, kGreen);
            OfflineDataLoaded().Invoke();
        }
    } catch (const std::exception& failure) {
        ShowCopyStatus(C::USB_UNKNOWN_PROBLEM, kRed);
        LogHelper::ExceptionLogging(failure, "SettingsViewModel.StartCopyCommandClick", C::ERROR_USB_FILE_ENCRYPTION);
    }
    // Also reached after an exception, so one bad drive does not keep the next from being tried.
    co_return false;
}

}  // namespace lumora
