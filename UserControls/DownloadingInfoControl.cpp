/*
 * Shows the files of the running download batch, or the stored records of the last attempt, with
 * counters and the last sync time. Showing the panel binds the live list, starts a refresh and
 * subscribes to the batch events, whose handlers post further refreshes to the UI thread.
 * GetLastDownloadStatus waits, reads the stored records on the pool and then chooses which list to
 * show. Work that can outlast the panel holds a weak pointer to alive_ and tests it before it
 * touches a member. Hiding ends the subscriptions, but a refresh already under way still finishes.
 */
#include "UserControls/DownloadingInfoControl.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <array>
#include <chrono>
#include <cstdio>

#include "download/DownloadBookkeeping.h"
#include "download/DownloadingHelper.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/SettingsHelper.h"
#include "platform/Dispatcher.h"

namespace lumora {

namespace {

constexpr const char* kNotAvailable = "NA";
constexpr const char* kCurrentDownload = "Current Download";
constexpr const char* kLastDownloadedFiles = "Last Downloaded Files";
constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QLabel* PanelLabel(const char* name, bool heading, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Without this Qt would guess the format and could render a text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", heading ? "headerTextStyle" : "contentTextStyle");
    QFont font = label->font();
    font.setPointSize(heading ? 14 : 11);
    font.setBold(heading);
    label->setFont(font);
    return label;
}

// The setting as text, or "NA" when it is absent.
std::string SettingText(const char* key) {
    const auto value = SettingsHelper::GetLocalStorageValue(key);
    return value ? platform::ToText(value) : kNotAvailable;
}

// A percentage appears only strictly between 0 and 100: a record "a.mp4" with status "Downloading"
// at 40 becomes "a.mp4  Downloading (40%)". An entry without a name shows its id, and a failure
// reason follows after a colon.
std::string RowText(const DownloadInfoRecord& entry) {
    std::string text = (entry.FileName.empty() ? entry.FileId : entry.FileName) + "  " + entry.Status;
    if (entry.ProgressPercentage > 0 && entry.ProgressPercentage < 100)
        text += " (" + std::to_string(entry.ProgressPercentage) + "%)";
    if (entry.FailureReason && !entry.FailureReason->empty()) text += ": " + *entry.FailureReason;
    return text;
}

}  // namespace

DownloadingInfoControl::DownloadingInfoControl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grdMain_ = new QWidget(this);
    grdMain_->setObjectName("grdMain");
    layout->addWidget(grdMain_);
    auto* main = new QVBoxLayout(grdMain_);

    grdDownloadStatus_ = new QWidget(grdMain_);
    grdDownloadStatus_->setObjectName("grdDownloadStatus");
    auto* counters = new QGridLayout(grdDownloadStatus_);
    txtDownloadedFiles_ = PanelLabel("txtDownloadedFiles", false, grdDownloadStatus_);
    txtSkippedFile_ = PanelLabel("txtSkippedFile", false, grdDownloadStatus_);
    txtTime_ = PanelLabel("txtTime", false, grdDownloadStatus_);
    const std::array<std::pair<const char*, QLabel*>, 3> lines{
        {{"Downloaded files", txtDownloadedFiles_}, {"Skipped files", txtSkippedFile_}, {"Last sync", txtTime_}}};
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        QLabel* name = PanelLabel("", false, grdDownloadStatus_);
        name->setText(lines[static_cast<std::size_t>(row)].first);
        counters->addWidget(name, row, 0);
        counters->addWidget(lines[static_cast<std::size_t>(row)].second, row, 1);
        // Stands until the first refresh has read the stored counters.
        lines[static_cast<std::size_t>(row)].second->setText(kNotAvailable);
    }
    main->addWidget(grdDownloadStatus_);

    grdCurrentDownload_ = new QWidget(grdMain_);
    grdCurrentDownload_->setObjectName("grdCurrentDownload");
    auto* current = new QVBoxLayout(grdCurrentDownload_);
    txtCurrentDownloadHeading_ = PanelLabel("txtCurrentDownloadHeading", true, grdCurrentDownload_);
    txtCurrentDownloadHeading_->setText(kCurrentDownload);
    current->addWidget(txtCurrentDownloadHeading_);
    lstDownload_ = new QListWidget(grdCurrentDownload_);
    lstDownload_->setObjectName("lstDownload");
    current->addWidget(lstDownload_, 1);
    grdNoProgress_ = PanelLabel("grdNoProgress", false, grdCurrentDownload_);
    grdNoProgress_->setText("No download information available.");
    grdNoProgress_->setAlignment(Qt::AlignCenter);
    current->addWidget(grdNoProgress_, 1);
    main->addWidget(grdCurrentDownload_, 1);
    // The list and the "no information" label share the same space, so one of them is hidden
    // whenever the other is shown.
    lstDownload_->hide();
}

DownloadingInfoControl::~DownloadingInfoControl() {
    *alive_ = false;
    // Needed here as well as in hideEvent: a hide from within QWidget's destructor no longer
    // reaches this class's override.
    Unsubscribe();
}

std::string DownloadingInfoControl::SyncTimeText(const std::string& storedDateTime) {
    const auto moment = LumExtensions::ToLumDateTime(storedDateTime);
    const auto day = std::chrono::floor<std::chrono::days>(moment);
    const std::chrono::year_month_day date{day};
    // Flooring to minutes drops the seconds: "2024-03-05 00:07:30" becomes "05-Mar-2024 12:07 AM".
    const std::chrono::hh_mm_ss clock{std::chrono::floor<std::chrono::minutes>(moment - day)};
    const long hour = clock.hours().count();
    std::array<char, 40> text{};
    // Hours 0 and 12 both print as 12, told apart by AM and PM; 15 prints as 03 PM.
    std::snprintf(text.data(), text.size(), "%02u-%s-%04d %02ld:%02ld %s", static_cast<unsigned>(date.day()),
                  kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                  hour % 12 == 0 ? 12 : hour % 12, static_cast<long>(clock.minutes().count()), hour < 12 ? "AM" : "PM");
    return text.data();
}

platform::Task<void> DownloadingInfoControl::GetLastDownloadStatus(bool batchStarted) {
    // Taken before the first suspension, because after it the panel may be gone and its members
    // can no longer be asked.
    const std::weak_ptr<bool> alive = alive_;
    co_await platform::Delay(std::chrono::milliseconds{1000});
    if (alive.expired()) co_return;
    try {
        // Captures nothing, so the pool thread never touches the panel.
        auto read = [] { return LumUtility::ReadDownloadInfoStatus(); };
        std::optional<std::vector<DownloadInfoRecord>> lastAttempt = co_await platform::RunOnPool(read);
        // The panel can also be destroyed during the read, so each co_await is followed by its own
        // test.
        if (alive.expired()) co_return;
        grdNoProgress_->hide();
        lstDownload_->show();
        txtCurrentDownloadHeading_->setText(kLastDownloadedFiles);
        grdDownloadStatus_->show();
        txtSkippedFile_->setText(QString::fromStdString(SettingText(LumConstants::SKIPPED_FILE_COUNT)));
        txtDownloadedFiles_->setText(QString::fromStdString(SettingText(LumConstants::DOWNLOAD_FILE_COUNT)));
        const std::string lastSync =
            platform::ToText(SettingsHelper::GetLocalStorageValue(LumConstants::DOWNLOAD_LAST_SYNC_SUCCESS_DATETIME));
        // Reads the downloaded count back from its label, so that label must be set first. The
        // time is shown only when a count is stored too; a stored time that does not parse throws
        // and ends the refresh in the catch below.
        txtTime_->setText(!lastSync.empty() && DownloadedFiles() != kNotAvailable
                              ? QString::fromStdString(SyncTimeText(lastSync))
                              : QString(kNotAvailable));
        grdCurrentDownload_->show();
        const auto& live = DownloadingHelper::DownloadFileInfoList();
        const bool hasLastAttempt = lastAttempt && !lastAttempt->empty();
        // A batch that has just started shows the live list even if it is still empty. Otherwise
        // the live list needs a running download and at least one entry. With no download running,
        // live entries or stored records lead to the stored records, and with neither the label is
        // shown.
        if (batchStarted) {
            txtCurrentDownloadHeading_->setText(kCurrentDownload);
            BindLive();
        } else if (DownloadingHelper::IsDownloadingInProgress && !live.empty()) {
            BindLive();
            txtCurrentDownloadHeading_->setText(kCurrentDownload);
            lstDownload_->show();
            grdNoProgress_->hide();
        } else if (!live.empty() || hasLastAttempt) {
            txtCurrentDownloadHeading_->setText(kLastDownloadedFiles);
            lstDownload_->show();
            // When there are live entries but no stored records, this shows an empty list and not
            // the label.
            BindLastAttempt(lastAttempt.value_or(std::vector<DownloadInfoRecord>{}));
            grdNoProgress_->hide();
        } else {
            txtCurrentDownloadHeading_->setText(kCurrentDownload);
            lstDownload_->hide();
            grdNoProgress_->show();
        }
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "DownloadingInfoControl.GetLastDownloadStatus");
    }
}

// Watches the entries present at this moment; one added later is watched only from the next call
// on. The old watches go first, so that binding twice does not register an entry twice.
void DownloadingInfoControl::BindLive() {
    boundToLive_ = true;
    StopWatchingEntries();
    const std::weak_ptr<bool> alive = alive_;
    for (const auto& entry : DownloadingHelper::DownloadFileInfoList()) {
        if (!entry) continue;
        const auto token = entry->PropertyChanged.Add([this, alive](NotificationBase&, const std::string&) {
            // An entry can outlive the panel, and it stays registered while the last attempt is
            // shown, hence both tests.
            if (!alive.expired() && boundToLive_) ShowLiveRows();
        });
        // The weak reference keeps the watch from prolonging the entry's life.
        watchedEntries_.emplace_back(entry, token);
    }
    ShowLiveRows();
}

void DownloadingInfoControl::ShowLiveRows() {
    std::vector<DownloadInfoRecord> records;
    for (const auto& entry : DownloadingHelper::DownloadFileInfoList())
        if (entry) records.push_back(entry->ToRecord());
    ShowRows(records);
}

void DownloadingInfoControl::StopWatchingEntries() {
    // An entry that is already gone took its handlers with it, so only living ones need the
    // removal.
    for (const auto& [entry, token] : std::exchange(watchedEntries_, {}))
        if (const auto watched = entry.lock()) watched->PropertyChanged.Remove(token);
}

void DownloadingInfoControl::BindLastAttempt(const std::vector<DownloadInfoRecord>& records) {
    // This alone silences the watched entries, whose handlers stay registered until the next
    // BindLive or Unsubscribe. Without it a late change would replace the stored rows with live
    // ones.
    boundToLive_ = false;
    ShowRows(records);
}

void DownloadingInfoControl::ShowRows(const std::vector<DownloadInfoRecord>& records) {
    // The list is rebuilt from scratch on each change, so a selection does not survive.
    lstDownload_->clear();
    for (const DownloadInfoRecord& entry : records) lstDownload_->addItem(QString::fromStdString(RowText(entry)));
}

std::vector<std::string> DownloadingInfoControl::Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < lstDownload_->count(); ++row) rows.push_back(lstDownload_->item(row)->text().toStdString());
    return rows;
}

void DownloadingInfoControl::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt can send a show event again without a hide event handled here in between; a second
    // subscription would overwrite the tokens needed to remove the first.
    if (subscribed_) return;
    subscribed_ = true;
    // Fills the list at once, as the refresh below waits a second before it chooses.
    BindLive();
    [[maybe_unused]] auto refresh = GetLastDownloadStatus(false);
    // Fetched here on the UI thread, because the handlers may run on the thread that raises the
    // event, where Current() need not be this dispatcher.
    platform::Dispatcher* dispatcher = &platform::Dispatcher::Current();
    const std::weak_ptr<bool> alive = alive_;
    const auto onUiThread = [this, dispatcher, alive](bool batchStarted) {
        dispatcher->Post([this, alive, batchStarted] {
            // Tested inside the posted call: it runs on the UI thread, where the panel is also
            // destroyed, so the panel cannot vanish between the test and the use.
            if (alive.expired()) return;
            [[maybe_unused]] auto task = GetLastDownloadStatus(batchStarted);
        });
    };
    batchStarted_ = LumEventListner::DownloadingBatchStarted().Add([onUiThread] { onUiThread(true); });
    batchCompleted_ = LumEventListner::DownloadingBatchCompleted().Add([onUiThread] { onUiThread(false); });
}

void DownloadingInfoControl::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Unsubscribe();
}

void DownloadingInfoControl::Unsubscribe() {
    // The flag lets this run on hiding and again on destruction without removing the tokens twice.
    if (subscribed_) {
        LumEventListner::DownloadingBatchStarted().Remove(batchStarted_);
        LumEventListner::DownloadingBatchCompleted().Remove(batchCompleted_);
        subscribed_ = false;
    }
    // Outside the test on purpose: a refresh that finished after the panel was hidden may have
    // bound entries again, and the destructor must release those too.
    StopWatchingEntries();
}

}  // namespace lumora
