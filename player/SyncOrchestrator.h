#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Dispatcher.h"
#include "platform/DispatcherTimer.h"
#include "platform/Task.h"
#include "player/LayoutScheduleMachine.h"

namespace lumora {

// When the main page refreshes the stored schedule from the server, starts the downloads and restarts
// playback on the new schedule.
//
// A running download batch can only be asked to stop, so a resync that arrives while a sync or a batch
// is under way is remembered (once, however often it is asked for) and runs when that work has ended,
// whether the batch was cancelled, ended on its own after the request, or never started.
//
// A sync that failed (no schedule stored, or a batch with failed files) is tried again from a retry
// timer that looks once a minute: when the failure bookkeeping says a full sync is due (the back-off
// after a failed full sync, or a new sync day), or when the failure came from a server that did not
// answer and it answers again. A retry restarts playback when it changed what plays. UI thread;
// create with std::make_shared.
class SyncOrchestrator : public std::enable_shared_from_this<SyncOrchestrator> {
public:
    // stopsResyncs: whether the page is being reset or left, so that no resync may start;
    // endDownloadProgressWindow: ends the server's download-progress window when a batch is cancelled.
    SyncOrchestrator(std::shared_ptr<LayoutScheduleMachine> scheduleMachine, std::function<bool()> stopsResyncs,
                     std::function<void()> endDownloadProgressWindow = {});

    // Syncs, then restarts playback on the stored schedule (without waiting for the media).
    platform::Task<void> SetLayoutTimerAfterSync(bool isFullSync);
    // Fetches and stores the schedule; when that succeeded the downloads go on after it returns.
    platform::Task<void> Sync(bool isFullSync);
    // From the local server when it answers, else through the download batch.
    platform::Task<void> ManageDownloads(bool isFullSync);
    // One download batch, then the encryptions an earlier batch left pending.
    platform::Task<void> DownloadFiles(bool isFullSync);

    platform::Task<void> HandleResync();
    platform::Task<void> HandleResyncAfterDelete();
    platform::Task<void> DeleteContentAndResync();
    // The download batch ended because a cancellation was requested. Any thread.
    void LumEventListner_DownloadingBatchCancelled();
    // The local server has the media: sync again and fetch what it does not cover.
    platform::Task<void> HandleContentDownloadFromLocalServer();
    // Fetches one content description again and tells the listeners.
    platform::Task<void> GetUpdatedContent(std::int32_t contentId);
    // The network status changed: a sync when the server answers and the last batch failed. Any thread.
    void NetworkInformation_NetworkStatusChanged();

    // Removes the decrypted copies ("Content/<id>_de") that are not due soon and re-arms their decryption.
    static void CleanDecryptedFiles();
    // Tells the cloud server which local server the device uses, when that is still pending.
    static void ReportLinkedLocalServer();
    // The status rows recorded once after a new onboarding.
    static void AddDeviceAndPanelStatusAfterOnboard();
    // Has the companion copy the Documents folder that a "local://" touch address names.
    static platform::Task<void> CopyHtmlContentToLocalFolder();

    // How often the retry timer looks.
    static constexpr std::chrono::minutes RETRY_CHECK_INTERVAL{1};

    bool isSynchingAfterDelete() const { return isSynchingAfterDelete_; }
    bool IsResyncPending() const { return isResyncPending_; }

private:
    platform::Task<void> DownloadsOfSync(bool isFullSync);
    platform::Task<void> LocalServerDownloads(bool isFullSync);
    platform::Task<void> OnBatchCancelled();
    platform::Task<void> SyncAfterNetworkChange();
    // Records a sync that stored no schedule in the failure bookkeeping and arms the retries.
    platform::Task<void> RecordFailedSync(bool isFullSync);
    platform::Task<void> RetryFailedSync();
    // Runs the remembered resync once no sync or batch is under way.
    platform::Task<void> RunPendingResync();
    void EndSync();
    bool IsBusy() const;

    platform::Dispatcher& dispatcher_;
    std::shared_ptr<LayoutScheduleMachine> scheduleMachine_;
    std::function<bool()> stopsResyncs_;
    std::function<void()> endDownloadProgressWindow_;
    int runningSyncs_ = 0;
    bool isResyncPending_ = false;
    bool isSynchingAfterDelete_ = false;
    bool isWaitingForBatchEnd_ = false;
    // Whether the last failed sync found no server answering, and whether it was a full one.
    bool serverWasUnreachable_ = false;
    bool retryIsFull_ = false;
    bool isRetrying_ = false;
    std::unique_ptr<platform::DispatcherTimer> retryTimer_;
};

}  // namespace lumora
