/*
 * Checks what the download panel shows before a first download, after a finished one and while one
 * is running. The tests write the stored download list and counters first and then show a panel,
 * which reads them; later changes reach it through the raised download events. The time formatting
 * and the flash message dialog are checked apart from the panel.
 */
#include <gtest/gtest.h>

#include "UserControls/DownloadingInfoControl.h"
#include "UserControls/FlashMessageControl.h"
#include "download/DownloadBookkeeping.h"
#include "foundation/LumEventListner.h"
#include "foundation/SettingsHelper.h"
#include "qt/FeedFixture.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

class DownloadingInfoControlTest : public FeedFixture {
protected:
    // The panel is built directly on the host, not through the renderer factory. The virtual
    // second lets the loading that starts on showing finish before a test reads the panel. The
    // returned pointer deletes the panel, which also takes it off the host.
    std::unique_ptr<DownloadingInfoControl> ShowPanel() {
        auto panel = std::make_unique<DownloadingInfoControl>(&host);
        panel->resize(320, 180);
        panel->show();
        Advance(1s);
        return panel;
    }
    void StoreLastAttempt(const std::vector<std::string>& names) {
        std::vector<std::shared_ptr<DownloadInfo>> list;
        for (const std::string& name : names) {
            auto entry = std::make_shared<DownloadInfo>();
            entry->SetFileName(name);
            entry->SetFileId(name);
            entry->SetStatus("Downloaded");
            list.push_back(entry);
        }
        // The result is held until the function ends, so it outlives the Settle that carries the
        // save through. A panel shown afterwards finds the list in place.
        [[maybe_unused]] auto save = LumUtility::SaveDownloadInfoStatus(list);
        Settle();
    }
};

TEST_F(DownloadingInfoControlTest, BeforeTheFirstDownloadEverythingIsNotAvailable) {
    const auto panel = ShowPanel();
    EXPECT_EQ(panel->DownloadedFiles(), "NA");
    EXPECT_EQ(panel->SkippedFiles(), "NA");
    EXPECT_EQ(panel->LastSyncTime(), "NA");
    EXPECT_EQ(panel->Heading(), "Current Download");
    EXPECT_FALSE(panel->IsListShown());
    EXPECT_TRUE(panel->IsNoProgressShown());
}

TEST_F(DownloadingInfoControlTest, TheLastAttemptShowsWithItsCountersAndTheTimeOnlyWithACount) {
    StoreLastAttempt({"101", "102"});
    SettingsHelper::SaveLocalStorageValue("LastSyncSuccessDateTime", std::string("2024-03-05 14:07:00"));
    const auto withoutCount = ShowPanel();
    // The sync time is already stored, but without a download count it stays hidden.
    EXPECT_EQ(withoutCount->LastSyncTime(), "NA");
    EXPECT_EQ(withoutCount->Heading(), "Last Downloaded Files");
    EXPECT_EQ(withoutCount->Rows(), (std::vector<std::string>{"101  Downloaded", "102  Downloaded"}));

    SettingsHelper::SaveLocalStorageValue("DownloadFileCount", 2);
    // A stored zero is shown as "0"; "NA" stands for a value that was not stored.
    SettingsHelper::SaveLocalStorageValue("SkippedFileCount", 0);
    const auto panel = ShowPanel();
    EXPECT_EQ(panel->DownloadedFiles(), "2");
    EXPECT_EQ(panel->SkippedFiles(), "0");
    EXPECT_EQ(panel->LastSyncTime(), "05-Mar-2024 02:07 PM");
    EXPECT_TRUE(panel->IsListShown());
    EXPECT_FALSE(panel->IsNoProgressShown());
    EXPECT_FALSE(panel->IsBoundToLiveList());
}

TEST_F(DownloadingInfoControlTest, ABatchStartSwitchesToTheLiveListAndAHiddenPanelHearsNothing) {
    StoreLastAttempt({"101"});
    const auto panel = ShowPanel();
    ASSERT_FALSE(panel->IsBoundToLiveList());

    LumEventListner::RaiseDownloadingStartEvent();
    Advance(1s);
    EXPECT_TRUE(panel->IsBoundToLiveList());
    EXPECT_EQ(panel->Heading(), "Current Download");

    LumEventListner::RaiseDownloadCompletedEvent();
    Advance(1s);
    EXPECT_FALSE(panel->IsBoundToLiveList());
    EXPECT_EQ(panel->Heading(), "Last Downloaded Files");

    // Hiding ends the panel's listening. The same start event that switched the visible panel to
    // the live list above now leaves it unbound.
    panel->hide();
    LumEventListner::RaiseDownloadingStartEvent();
    Advance(1s);
    EXPECT_FALSE(panel->IsBoundToLiveList());
}

TEST(SyncTimeTextTest, TheStoredTimeIsWrittenDayMonthYearOnA12HourClock) {
    EXPECT_EQ(DownloadingInfoControl::SyncTimeText("2024-03-05 14:07:00"), "05-Mar-2024 02:07 PM");
    // Half past midnight becomes 12:30 AM, not 00:30, and the seconds are dropped. Text in another
    // layout throws instead of giving a partial result.
    EXPECT_EQ(DownloadingInfoControl::SyncTimeText("2024-12-31 00:30:59"), "31-Dec-2024 12:30 AM");
    EXPECT_THROW(DownloadingInfoControl::SyncTimeText("05.03.2024"), std::invalid_argument);
}

TEST_F(DownloadingInfoControlTest, TheFlashMessageDialogIsBetween600And800PixelsWide) {
    // The dialog is a widget of its own without a parent, but it still needs the application
    // object that the fixture provides.
    FlashMessageControl dialog;
    dialog.SetMessage("Content updated");
    EXPECT_EQ(dialog.minimumWidth(), 600);
    EXPECT_EQ(dialog.maximumWidth(), 800);
    EXPECT_EQ(dialog.Message(), "Content updated");
}

}  // namespace
}  // namespace lumora::testing
