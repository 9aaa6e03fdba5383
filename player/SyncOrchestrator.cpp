/*
 * Fetches the layout schedule, starts the downloads it needs and lets the schedule machine go on
 * with the result. Blocking work runs on the pool, while the state flags are handled between
 * awaits on the dispatcher's side. A sync counts as running until its downloads end, which is
 * after Sync itself has returned. Resync requests that arrive meanwhile are merged into one
 * pending flag, and EndSync gives that flag its chance to run. A timer started by the first sync
 * repeats failed ones. The remaining methods are start-up and housekeeping jobs that log their own
 * failures or run as background work.
 */
#include "player/SyncOrchestrator.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <utility>

#include "download/ContentEncryption.h"
#include "download/DownloadBookkeeping.h"
#include "download/DownloadingHelper.h"
#include "download/LargeContentDecryption.h"
#include "foundation/BackgroundWork.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/LumUtilitySyncState.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/AppContext.h"
#include "platform/CompanionLauncher.h"
#include "records/DeviceStatusSamples.h"
#include "records/PanelStatusSampling.h"
#include "server/DeviceConfiguration.h"
#include "server/HttpHelper.h"
#include "server/LocalServerFiles.h"
#include "server/SchedulePass.h"
#include "server/ScheduleRequests.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;

constexpr auto BATCH_END_POLL = std::chrono::milliseconds{1000};
constexpr const char* DECRYPTED_SUFFIX = "_de";

// Searches from the start after each removal, so an occurrence formed by joining the remaining
// pieces goes too: "12_d_dee" becomes "12_de" and then "12".
std::string WithoutDecryptedSuffix(std::string name) {
    for (std::size_t at = name.find(DECRYPTED_SUFFIX); at != std::string::npos; at = name.find(DECRYPTED_SUFFIX))
        name.erase(at, std::char_traits<char>::length(DECRYPTED_SUFFIX));
    return name;
}

// The content id of a decrypted copy's name ("<id>_de"); none, with a log line, when it is not one.
std::optional<std::int32_t> ContentIdOfDecryptedCopy(const std::string& name) {
    const std::string text = WithoutDecryptedSuffix(name);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number that fits: "12_de" gives 12, while "12_de.tmp" leaves
    // "12.tmp", stops at the dot and is refused. from_chars reports overflow as an error instead
    // of throwing.
    if (error == std::errc{} && end == text.data() + text.size()) return value;
    LogHelper::LogMessage("MainPage.CleanDecryptedFiles: \"" + name + "\" is no decrypted copy of a content; it is left");
    return std::nullopt;
}

// The Documents folder that a "local://" touch address names by its first path segment.
std::optional<fs::path> OfflineHtmlFolder() {
    const std::string touchUrl = platform::ToText(SettingsHelper::ReadSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_URL_KEY, false));
    const std::string scheme = C::OFFLINE_TOUCH_URL_SCHEME;
    if (touchUrl.empty() || !touchUrl.starts_with(scheme)) return std::nullopt;
    std::string rest = touchUrl.substr(scheme.size());
    const auto first = rest.find_first_not_of(" \t\r\n");
    rest = first == std::string::npos ? std::string() : rest.substr(first);
    rest = rest.substr(0, rest.find('/'));
    // When only blanks are left, find_last_not_of gives npos, npos + 1 wraps to 0 and the whole
    // text is erased.
    rest.erase(rest.find_last_not_of(" \t\r\n") + 1);
    if (rest.empty()) return std::nullopt;
    // The name comes from a setting and becomes part of a path below the documents folder, so it
    // has to pass the name check before it is joined.
    if (!LumUtility::IsSafeName(rest)) {
        LogHelper::LogMessage("MainPage.CopyHtmlContentToLocalFolder: refused folder name \"" + rest + "\"");
        return std::nullopt;
    }
    const fs::path folder = platform::AppContext::Current().Paths().documentsFolder / rest;
    std::error_code error;
    // With the error_code overload a folder that cannot be examined counts as absent instead of
    // throwing.
    if (!fs::is_directory(folder, error)) return std::nullopt;
    return folder;
}

// Both samples are tied to the stored page load time, or the panel sample to the server time now
// when that text is blank. The device sample is added first, so it remains even if the text does
// not parse and the panel sample is given up.
platform::Task<void> AddSamplesAfterOnboard() {
    try {
        auto deviceSample = [] {
            const std::string loaded =
                platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_MAINPAGE_LOAD_TIME));
            APIHelper::DataCollectionIntoLocal(false, false, loaded, true);
            return LumUtility::IsBlankText(loaded) ? LumExtensions::ServerNow() : LumExtensions::ToLumDateTime(loaded);
        };
        const platform::LocalTime moment = co_await platform::RunOnPool(deviceSample);
        co_await LumUtility::PanelStatusCollectionIntoLocal(moment, false, false, true);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.AddDeviceAndPanelStatusAfterOnboard");
    }
}

}  // namespace

// stopsResyncs is called without a test and must hold a function; endDownloadProgressWindow may be
// empty.
SyncOrchestrator::SyncOrchestrator(std::shared_ptr<LayoutScheduleMachine> scheduleMachine,
                                   std::function<bool()> stopsResyncs, std::function<void()> endDownloadProgressWindow)
    : dispatcher_(platform::Dispatcher::Current()),
      scheduleMachine_(std::move(scheduleMachine)),
      stopsResyncs_(std::move(stopsResyncs)),
      endDownloadProgressWindow_(std::move(endDownloadProgressWindow)) {}

platform::Task<void> SyncOrchestrator::SetLayoutTimerAfterSync(bool isFullSync) {
    const auto self = shared_from_this();
    // This sync covers every resync asked for before it, except a pending delete of the media.
    if (!isSynchingAfterDelete_) isResyncPending_ = false;
    // Taken before the sync, because the sync can replace the stored schedule; the comparison
    // afterwards needs the state from before.
    const std::optional<std::string> playing = co_await scheduleMachine_->CurrentLayoutStamp();
    co_await Sync(isFullSync);
    // A failed sync, or one that left the current entry and what it plays as they were, plays on.
    if (playing && co_await scheduleMachine_->KeepCurrentLayoutIfUnchanged(*playing)) co_return;
    // Reached when nothing was playing or the current layout changed. Sync does not wait for its
    // downloads, so the schedule is set up again while files may still be arriving.
    scheduleMachine_->CleanCurrentSchedule();
    co_await scheduleMachine_->SetLayoutScheduleTimer();
}

platform::Task<void> SyncOrchestrator::Sync(bool isFullSync) {
    const auto self = shared_from_this();
    // Raised before the first await, so a request that comes in during the schedule fetch already
    // finds the orchestrator busy. Both ways out must lower it exactly once: the failure path
    // calls EndSync here, the other one leaves it to DownloadsOfSync.
    ++runningSyncs_;
    // Stays false when the fetch throws, so an exception and a refused schedule take the same
    // failure path.
    bool stored = false;
    try {
        auto processLayoutSchedule = [] { return APIHelper::ProcessLayoutSchedule(); };
        stored = co_await platform::RunOnPool(processLayoutSchedule);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.Sync");
    }
    // Created once, by the first sync whether it succeeded or not, and then left ticking;
    // RetryFailedSync decides at each tick whether there is anything to do.
    if (!retryTimer_) {
        retryTimer_ = std::make_unique<platform::DispatcherTimer>(dispatcher_);
        retryTimer_->SetInterval(RETRY_CHECK_INTERVAL);
        retryTimer_->Tick = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) platform::Task<void> retry = self->RetryFailedSync();
        };
        retryTimer_->Start();
    }
    if (!stored) {
        co_await RecordFailedSync(isFullSync);
        EndSync();
        co_return;
    }
    // Deliberately not awaited, so the caller can go on with the new schedule while the files
    // download.
    platform::Task<void> downloads = DownloadsOfSync(isFullSync);
}

platform::Task<void> SyncOrchestrator::RecordFailedSync(bool isFullSync) {
    const auto self = shared_from_this();
    try {
        auto record = [isFullSync] {
            DownloadingHelper::StoreSyncEnd(isFullSync, 1, LumExtensions::ServerNow());
            return !HttpHelper::IsConnected();
        };
        serverWasUnreachable_ = co_await platform::RunOnPool(record);
        // A full request is remembered across failures: if a full sync fails and then a partial
        // one, the retry is still full. RetryFailedSync clears the flag when it takes it over.
        retryIsFull_ = retryIsFull_ || isFullSync;
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.Sync => RecordFailedSync");
    }
}

platform::Task<void> SyncOrchestrator::RetryFailedSync() {
    if (isRetrying_ || IsBusy() || stopsResyncs_()) co_return;
    const auto self = shared_from_this();
    // Ticks keep coming while this coroutine is suspended; the flag stops a second retry from
    // starting beside the first. The catch below lets control reach the line that clears it.
    isRetrying_ = true;
    try {
        const bool waitsForServer = serverWasUnreachable_;
        auto isDue = [waitsForServer] {
            if (!LumUtility::IsDeviceActive() || !LumUtility::IsLastSyncFailed()) return false;
            // A failure with the server reachable is repeated only if a full sync is needed. A
            // failure without a connection is also repeated once the connection is back.
            return LumUtility::IsFullSyncNeeded() || (waitsForServer && HttpHelper::IsConnected());
        };
        // The busy and stop tests are repeated because a sync may have started, or playback may
        // have been stopped, during the pool call.
        if (co_await platform::RunOnPool(isDue) && !IsBusy() && !stopsResyncs_()) {
            LogHelper::LogMessage("MainPage.RetryFailedSync: the last sync failed, syncing again");
            auto isFullSyncNeeded = [] { return LumUtility::IsFullSyncNeeded(); };
            bool isFullSync = std::exchange(retryIsFull_, false);
            if (!isFullSync) isFullSync = co_await platform::RunOnPool(isFullSyncNeeded);
            co_await SetLayoutTimerAfterSync(isFullSync);
        }
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.RetryFailedSync");
    }
    isRetrying_ = false;
}

// Ends the sync that Sync left open. EndSync comes after the catch, since a failed download that
// skipped it would leave the counter raised and block later resyncs.
platform::Task<void> SyncOrchestrator::DownloadsOfSync(bool isFullSync) {
    const auto self = shared_from_this();
    try {
        co_await ManageDownloads(isFullSync);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.ManageDownloads");
    }
    EndSync();
}

void SyncOrchestrator::EndSync() {
    // Lowered before the pending resync is looked at, because RunPendingResync returns at once
    // while the counter is above zero.
    --runningSyncs_;
    platform::Task<void> resync = RunPendingResync();
}

platform::Task<void> SyncOrchestrator::ManageDownloads(bool isFullSync) {
    const auto self = shared_from_this();
    auto isLocalServerConnected = [] { return HttpHelper::IsLocalServerConnected(); };
    // With a local server connected, the contents are only requested from it and no file is
    // downloaded here; otherwise they are downloaded directly.
    if (co_await platform::RunOnPool(isLocalServerConnected)) {
        auto requestContents = [] { APIHelper::RequestContentsFromLocalServer(); };
        co_await platform::RunOnPool(requestContents);
        co_return;
    }
    co_await DownloadFiles(isFullSync);
}

platform::Task<void> SyncOrchestrator::DownloadFiles(bool isFullSync) {
    const auto self = shared_from_this();
    co_await DownloadingHelper::DownloadContents(isFullSync);
    // Runs after the batch was awaited, so the files it brought are covered by the encryption
    // pass.
    auto encryptPending = [] { LumUtility::EncryptPendingContents(); };
    co_await platform::RunOnPool(encryptPending);
}

// The counter covers the schedule fetch, before a download begins; the download flag covers a
// batch that runs without a sync of this object.
bool SyncOrchestrator::IsBusy() const { return runningSyncs_ > 0 || DownloadingHelper::IsDownloadingInProgress; }

platform::Task<void> SyncOrchestrator::HandleResync() {
    const auto self = shared_from_this();
    if (IsBusy()) {
        // Several requests during one sync set the same flag and lead to one resync. Cancelling
        // the batch brings its end, and with it that resync, closer.
        isResyncPending_ = true;
        if (DownloadingHelper::IsDownloadingInProgress) DownloadingHelper::IsCancelDownloadRequested = true;
        co_await RunPendingResync();
        co_return;
    }
    co_await SetLayoutTimerAfterSync(false);
}

platform::Task<void> SyncOrchestrator::HandleResyncAfterDelete() {
    const auto self = shared_from_this();
    if (IsBusy()) {
        // Clearing the media is postponed together with the resync, so it does not happen under a
        // running sync or download.
        isSynchingAfterDelete_ = true;
        isResyncPending_ = true;
        if (DownloadingHelper::IsDownloadingInProgress) DownloadingHelper::IsCancelDownloadRequested = true;
        co_await RunPendingResync();
        co_return;
    }
    co_await DeleteContentAndResync();
}

platform::Task<void> SyncOrchestrator::DeleteContentAndResync() {
    const auto self = shared_from_this();
    // Playback is cleared before the contents are deleted, so that no layout is left playing from
    // files that are going away.
    scheduleMachine_->CleanCurrentSchedule();
    auto clearContent = [] { LumUtility::ClearContentData(); };
    co_await platform::RunOnPool(clearContent);
    co_await SetLayoutTimerAfterSync(false);
}

void SyncOrchestrator::LumEventListner_DownloadingBatchCancelled() {
    // Moves the handling to the dispatcher, where the flags are used without a lock. The weak
    // pointer makes the posted call do nothing if the object is gone by then.
    dispatcher_.Post([weak = weak_from_this()] {
        if (const auto self = weak.lock()) platform::Task<void> handled = self->OnBatchCancelled();
    });
}

platform::Task<void> SyncOrchestrator::OnBatchCancelled() {
    const auto self = shared_from_this();
    // When no resync may follow, the progress reporting is ended here, as no further batch is
    // started to carry it on. Otherwise the cancelled batch is made up for by a resync.
    if (stopsResyncs_() || !LumUtility::IsDeviceActive()) {
        DownloadingHelper::DownloadIntermediateProgressStop();
        if (endDownloadProgressWindow_) endDownloadProgressWindow_();
        co_return;
    }
    isResyncPending_ = true;
    co_await RunPendingResync();
}

// Waits until neither a sync nor a batch is running, then performs one resync. The early returns
// leave the pending flag set, so the request is not lost: the end of the running sync, the
// coroutine already waiting or a later call picks it up.
platform::Task<void> SyncOrchestrator::RunPendingResync() {
    const auto self = shared_from_this();
    while (isResyncPending_) {
        if (stopsResyncs_() || !LumUtility::IsDeviceActive()) co_return;
        // The sync that is running asks again when it ends.
        if (runningSyncs_ > 0) co_return;
        if (!DownloadingHelper::IsDownloadingInProgress) break;
        // A batch that nobody here started: look again once it had time to end.
        if (isWaitingForBatchEnd_) co_return;
        isWaitingForBatchEnd_ = true;
        // After each second the loop tests everything again, because the device may have turned
        // inactive, a sync may have started or another sync may have covered the request in the
        // meantime.
        co_await platform::Delay(BATCH_END_POLL);
        isWaitingForBatchEnd_ = false;
    }
    if (!isResyncPending_) co_return;
    // Both flags are cleared before the next await, so a request that arrives during the deletion
    // or the sync is recorded anew and not wiped out.
    isResyncPending_ = false;
    if (isSynchingAfterDelete_) {
        isSynchingAfterDelete_ = false;
        scheduleMachine_->CleanCurrentSchedule();
        auto clearContent = [] { LumUtility::ClearContentData(); };
        co_await platform::RunOnPool(clearContent);
    }
    co_await SetLayoutTimerAfterSync(false);
}

platform::Task<void> SyncOrchestrator::HandleContentDownloadFromLocalServer() {
    const auto self = shared_from_this();
    const bool isFullSync = LumUtility::IsFullSyncNeeded();
    // Counted like a sync of its own, so resync requests wait for it; EndSync below balances it
    // after success and failure alike.
    ++runningSyncs_;
    try {
        co_await LocalServerDownloads(isFullSync);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "MainPage.HandleContentDownloadFromLocalServer");
    }
    EndSync();
}

platform::Task<void> SyncOrchestrator::LocalServerDownloads(bool isFullSync) {
    auto processLayoutSchedule = [] { return APIHelper::ProcessLayoutSchedule(); };
    // Without a stored schedule no download is started. With changed content items ManageDownloads
    // chooses the source, which may mean asking the local server again; with unchanged ones the
    // files are downloaded directly.
    if (!co_await platform::RunOnPool(processLayoutSchedule)) co_return;
    auto isContentItemUpdated = [] { return LumUtility::IsContentItemUpdated(); };
    if (co_await platform::RunOnPool(isContentItemUpdated)) {
        co_await ManageDownloads(isFullSync);
    } else {
        co_await DownloadFiles(isFullSync);
    }
}

platform::Task<void> SyncOrchestrator::GetUpdatedContent(std::int32_t contentId) {
    const auto self = shared_from_this();
    auto getLayoutContent = [contentId] { return APIHelper::GetLayoutContent(contentId, 0); };
    const std::optional<LumLayoutContent> content = co_await platform::RunOnPool(getLayoutContent);
    // Listeners get the event even when no content was found, then with a default-constructed one.
    LumEventListner::RaiseContentJsonUpdatedEvent(content.value_or(LumLayoutContent{}));
}

void SyncOrchestrator::NetworkInformation_NetworkStatusChanged() {
    dispatcher_.Post([weak = weak_from_this()] {
        if (const auto self = weak.lock()) platform::Task<void> handled = self->SyncAfterNetworkChange();
    });
}

// Only a failed last sync is made up for when a connection is there. Sync is called alone, so the
// layout on screen is not cleared or timed again here.
platform::Task<void> SyncOrchestrator::SyncAfterNetworkChange() {
    const auto self = shared_from_this();
    auto shouldSync = [] { return HttpHelper::IsConnected() && LumUtility::IsLastSyncFailed(); };
    if (!co_await platform::RunOnPool(shouldSync)) co_return;
    co_await Sync(LumUtility::IsFullSyncNeeded());
}

void SyncOrchestrator::CleanDecryptedFiles() {
    BackgroundWork::Start(
        [] {
            const fs::path contentFolder = LumUtility::LocalFolder() / C::CONTENT_FOLDER_NAME;
            fs::create_directories(contentFolder);
            // The paths are collected before anything is removed, as changing a directory while
            // iterating over it gives no defined listing.
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(contentFolder))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::ranges::sort(files);
            // Goes through the paths in descending text order, so "9_de" comes before "12_de".
            for (auto file = files.rbegin(); file != files.rend(); ++file) {
                const std::string name = file->filename().string();
                if (name.find(DECRYPTED_SUFFIX) == std::string::npos) continue;
                const std::optional<std::int32_t> contentId = ContentIdOfDecryptedCopy(name);
                if (!contentId || LumUtility::IsLargeContentTime(*contentId)) continue;
                // The file goes first and its status follows; if the removal throws, the status is
                // left unchanged and the pass ends there.
                fs::remove(*file);
                LumUtility::UpdateDecryptStatus(*contentId, DecryptStatus::NOT_DECRYPTED);
                LumUtility::SetContentDecryptTimer(*contentId);
            }
        },
        "MainPage.CleanDecryptedFiles");
}

void SyncOrchestrator::ReportLinkedLocalServer() {
    BackgroundWork::Start(
        [] {
            if (!platform::ToBoolean(SettingsHelper::GetLocalStorageValue(C::IS_ADD_DEVICE_SERVER_PENDING))) return;
            const std::string localIP = platform::ToText(SettingsHelper::GetLocalStorageValue(C::LOCAL_SERVER_IP_UNREPORTED));
            const std::optional<LumResponse> answer = APIHelper::AddDeviceToLocalServer(localIP);
            // Leaves the pending flag and the address in place unless the answer is a success, so
            // a later call can report again. 204 / 100 is 2 and passes, 404 / 100 is 4 and does
            // not; an answer without a code counts as 200.
            if (!answer || answer->code.value_or(200) / 100 != 2) return;
            SettingsHelper::SaveLocalStorageValue(C::IS_ADD_DEVICE_SERVER_PENDING, false);
            SettingsHelper::SaveLocalStorageValue(C::LOCAL_SERVER_IP_UNREPORTED, std::string());
        },
        "MainPage.ReportLinkedLocalServer");
}

void SyncOrchestrator::AddDeviceAndPanelStatusAfterOnboard() {
    platform::Task<void> samples = AddSamplesAfterOnboard();
}

platform::Task<void> SyncOrchestrator::CopyHtmlContentToLocalFolder() {
    constexpr const char* caller = "MainPage.CopyHtmlContentToLocalFolder";
    try {
        auto prepare = [] {
            const std::optional<fs::path> folder = OfflineHtmlFolder();
            if (!folder) return false;
            // The companion is launched with an action name alone, so both paths are stored before
            // the launch. For a folder "menu" the source is "menu" in the documents folder and the
            // destination is "menu" in the local folder.
            SettingsHelper::SaveLocalStorageValue(C::HTML_CONTENT_SOURCE_PATH, folder->string());
            SettingsHelper::SaveLocalStorageValue(C::HTML_CONTENT_DESTINATION_PATH,
                                                  (LumUtility::LocalFolder() / folder->filename()).string());
            return true;
        };
        if (!co_await platform::RunOnPool(prepare)) co_return;
        co_await platform::CompanionLauncher::LaunchAsync(C::GROUP_ACTION_COPY_HTML_CONTENT);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, caller);
    }
}

}  // namespace lumora
