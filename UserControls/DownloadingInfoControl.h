#pragma once

#include <QLabel>
#include <QListWidget>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/DownloadInfo.h"
#include "foundation/LumEventListner.h"
#include "platform/Task.h"

namespace lumora {

// The download-status panel: the files of the running batch, or of the last attempted one, with the
// counters of the last batch and the time of the last successful sync. It follows the batch events
// while it is shown. UI thread.
class DownloadingInfoControl final : public QWidget {
    Q_OBJECT
public:
    explicit DownloadingInfoControl(QWidget* parent = nullptr);
    ~DownloadingInfoControl() override;

    // GetLastDownloadStatus: after a second, shows the state of the downloads; batchStarted shows the
    // live list at once.
    platform::Task<void> GetLastDownloadStatus(bool batchStarted);

    std::string Heading() const { return txtCurrentDownloadHeading_->text().toStdString(); }
    std::string DownloadedFiles() const { return txtDownloadedFiles_->text().toStdString(); }
    std::string SkippedFiles() const { return txtSkippedFile_->text().toStdString(); }
    std::string LastSyncTime() const { return txtTime_->text().toStdString(); }
    bool IsListShown() const { return !lstDownload_->isHidden(); }
    bool IsNoProgressShown() const { return !grdNoProgress_->isHidden(); }
    bool IsBoundToLiveList() const { return boundToLive_; }
    // The rows of the list, top to bottom.
    std::vector<std::string> Rows() const;

    // "dd-MMM-yyyy hh:mm tt" of a "yyyy-MM-dd HH:mm:ss" text, in English; throws when it does not parse.
    static std::string SyncTimeText(const std::string& storedDateTime);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BindLive();
    void ShowLiveRows();
    void StopWatchingEntries();
    void BindLastAttempt(const std::vector<DownloadInfoRecord>& records);
    void ShowRows(const std::vector<DownloadInfoRecord>& records);
    void Unsubscribe();

    QWidget* grdMain_;
    QWidget* grdDownloadStatus_;
    QWidget* grdCurrentDownload_;
    QLabel* grdNoProgress_;
    QLabel* txtCurrentDownloadHeading_;
    QLabel* txtDownloadedFiles_;
    QLabel* txtSkippedFile_;
    QLabel* txtTime_;
    QListWidget* lstDownload_;

    bool boundToLive_ = false;
    bool subscribed_ = false;
    EventSubscription batchStarted_;
    EventSubscription batchCompleted_;
    // The live entries whose changes redraw the list.
    std::vector<std::pair<std::weak_ptr<DownloadInfo>, std::uint64_t>> watchedEntries_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lumora
