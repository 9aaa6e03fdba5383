/*
 * Checks when a large video gets its decrypted copy "34_de" and how its recorded state moves
 * between NOT_DECRYPTED, DECRYPTING and DECRYPTED. The fixture links video 34 to layout 5, sets
 * the virtual clock to noon on 2 March 2026 and collects the ids announced by the FileDecrypted
 * event. A test usually writes a schedule first and then places the downloaded video, because
 * placing reads the schedule to choose between keeping the plain file now and setting a timer for
 * later.
 */
#include <gtest/gtest.h>

#include <optional>

#include "DownloadFixture.h"
#include "download/EncryptionDecryptionHelper.h"
#include "download/LargeContentDecryption.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::LocalTime;
using testing::kMiB;
using testing::Pattern;
using testing::ReadFile;
using testing::WriteFile;

constexpr std::int32_t kVideo = 34;
constexpr std::int32_t kLayout = 5;

// The day is a day of March 2026, and the time of day is added to its local midnight: At(3, 8h) is
// 8:00 on 3 March.
LocalTime At(int day, std::chrono::seconds timeOfDay) {
    return LocalTime{std::chrono::local_days{std::chrono::year{2026} / 3 / day} + timeOfDay};
}

class LargeContentDecryptionTest : public testing::DownloadTest {
protected:
    LargeContentDecryptionTest() {
        dispatcher.VirtualClock().SetLocalNow(At(2, 12h));
        EXPECT_TRUE(LumUtility::SaveLargeContents({LargeContent{kVideo, {kLayout}}}));
        decrypted = LumEventListner::FileDecrypted().Add(
            [this](const ContentEventArgs& args) { decryptedIds.push_back(args.ContentId); });
    }
    // The handler holds a pointer to this fixture, so it must be gone before the fixture is.
    ~LargeContentDecryptionTest() override { LumEventListner::FileDecrypted().Remove(decrypted); }

    // Replaces the stored schedule with a single entry for the layout. Call it before placing the
    // video.
    void ScheduleLayout(LocalTime start, LocalTime end) {
        ScheduledLayout entry;
        entry.layoutId = kLayout;
        entry.startDateTime = LumExtensions::ToLumDateTimeString(start);
        entry.endDateTime = LumExtensions::ToLumDateTimeString(end);
        LumLayoutSchedule schedule;
        schedule.result = LayoutScheduleResult{101, std::vector<ScheduledLayout>{entry}, {}, {}};
        ASSERT_TRUE(LumUtility::SaveStringToTextFile(json::Json(schedule).dump(), "Schedule.txt", "ScheduleJson"));
    }

    // A freshly downloaded large video, encrypted in blocks and placed.
    bool PlaceDownloadedVideo() {
        // The plain ".part" file stays beside the encryption, because placing may turn it into the
        // decrypted copy.
        WriteFile(ContentFolder() / "34.part", plain);
        return LumUtility::HandleLargeEncryptedFile(
            EncryptionDecryptionHelper::EncryptFileToStorage(ContentFolder(), "34.part", "34"), "34",
            ContentFolder() / "34.part");
    }

    // Three bytes over a mebibyte, so the block format stores 2 MiB and a decrypted copy is longer
    // than the original.
    const std::string plain = Pattern(kMiB + 3, 8);
    std::vector<std::int32_t> decryptedIds;
    EventSubscription decrypted;
};

TEST_F(LargeContentDecryptionTest, AVideoDueWithinItsWindowKeepsTheDownloadAsItsCopy) {
    ScheduleLayout(At(2, 12h + 2min), At(2, 13h));

    ASSERT_TRUE(PlaceDownloadedVideo());
    dispatcher.RunUntilIdle();

    // The copy equals the plain bytes in full length. A decryption would have produced 2 MiB, so
    // this is the downloaded file itself, kept under the new name.
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "34_de"), plain));
    EXPECT_EQ(fs::file_size(ContentFolder() / "34"), 2 * kMiB);
    EXPECT_FALSE(fs::exists(ContentFolder() / "34.part"));
    EXPECT_EQ(LumUtility::GetDecryptStatus(kVideo), DecryptStatus::DECRYPTED);
    // With the copy in place there is nothing left to schedule.
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
}

TEST_F(LargeContentDecryptionTest, ALaterVideoIsDecryptedAboutTwoMinutesBeforeItsLayout) {
    ScheduleLayout(At(3, 8h), At(3, 9h));

    ASSERT_TRUE(PlaceDownloadedVideo());
    dispatcher.RunUntilIdle();
    // The layout is a day away, so the plain download is removed and only the encryption stays
    // until the timer fires.
    EXPECT_FALSE(fs::exists(ContentFolder() / "34.part"));
    EXPECT_FALSE(fs::exists(ContentFolder() / "34_de"));
    EXPECT_EQ(LumUtility::GetDecryptStatus(kVideo), DecryptStatus::NOT_DECRYPTED);

    // Moves the clock to 7:57:40, when nothing may have happened yet. The next 41 seconds lead to
    // 7:58:21, just past two minutes before the start at 8:00.
    dispatcher.AdvanceBy(At(3, 7h + 57min + 40s) - At(2, 12h));
    EXPECT_TRUE(decryptedIds.empty());
    dispatcher.AdvanceBy(41s);
    EXPECT_EQ(decryptedIds, std::vector<std::int32_t>{kVideo});
    EXPECT_EQ(LumUtility::GetDecryptStatus(kVideo), DecryptStatus::DECRYPTED);
    // This copy does come from a decryption and carries the filler of the last block, so only the
    // first plain.size() bytes are compared.
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "34_de").substr(0, plain.size()), plain));
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
}

TEST_F(LargeContentDecryptionTest, LayoutsThatHaveEndedScheduleNothing) {
    ScheduleLayout(At(1, 8h), At(1, 9h));
    EXPECT_FALSE(LumUtility::GetLargeContentDecryptTime(kVideo));
    EXPECT_FALSE(LumUtility::IsLargeContentTime(kVideo));

    ASSERT_TRUE(PlaceDownloadedVideo());
    dispatcher.RunUntilIdle();
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
    // No encrypted file means that the encryption failed, and placing reports this to its caller.
    EXPECT_FALSE(LumUtility::HandleLargeEncryptedFile(std::nullopt, "34", ContentFolder() / "34.part"));
}

TEST_F(LargeContentDecryptionTest, OnlyANotDecryptedContentIsDecrypted) {
    ScheduleLayout(At(3, 8h), At(3, 9h));
    ASSERT_TRUE(PlaceDownloadedVideo());

    // Only a whole positive number is accepted as an id. Others, "34x" included, end without
    // touching the state of 34.
    for (const std::string text : {"abc", "0", "-34", "34x", ""}) {
        auto ignored = LumUtility::DecryptLargeFileAndUpdateStatus(text);
        Finish(ignored);
    }
    EXPECT_EQ(LumUtility::GetDecryptStatus(kVideo), DecryptStatus::NOT_DECRYPTED);
    EXPECT_TRUE(decryptedIds.empty());

    // The state claims a copy, yet "34_de" does not exist. The first call only sets the state back
    // to NOT_DECRYPTED, and it takes another call to decrypt.
    LumUtility::UpdateDecryptStatus(kVideo, DecryptStatus::DECRYPTED);
    auto first = LumUtility::DecryptLargeFileAndUpdateStatus("34");
    Finish(first);
    EXPECT_EQ(LumUtility::GetDecryptStatus(kVideo), DecryptStatus::NOT_DECRYPTED);
    EXPECT_FALSE(fs::exists(ContentFolder() / "34_de"));

    // The second call records DECRYPTING before it returns its task. The overlapping call finds
    // that state and does nothing, so the id is announced once.
    auto second = LumUtility::DecryptLargeFileAndUpdateStatus("34");
    auto overlapping = LumUtility::DecryptLargeFileAndUpdateStatus("34");
    EXPECT_EQ(LumUtility::GetDecryptStatus(kVideo), DecryptStatus::DECRYPTING);
    Finish(second);
    Finish(overlapping);
    EXPECT_EQ(LumUtility::GetDecryptStatus(kVideo), DecryptStatus::DECRYPTED);
    EXPECT_EQ(decryptedIds, std::vector<std::int32_t>{kVideo});
    EXPECT_TRUE(testing::SameBytes(ReadFile(ContentFolder() / "34_de").substr(0, plain.size()), plain));
}

TEST_F(LargeContentDecryptionTest, AFailedDecryptionLeavesTheStateToTryAgain) {
    // No file 34 was placed, so the decryption has nothing to read. The state must return to
    // NOT_DECRYPTED, since a state left at DECRYPTING would block later attempts.
    LumUtility::UpdateDecryptStatus(kVideo, DecryptStatus::NOT_DECRYPTED);
    auto decryption = LumUtility::DecryptLargeFileAndUpdateStatus("34");
    Finish(decryption);
    EXPECT_EQ(LumUtility::GetDecryptStatus(kVideo), DecryptStatus::NOT_DECRYPTED);
    EXPECT_TRUE(decryptedIds.empty());
    EXPECT_TRUE(Logged("EncryptionDecryptionHelper.DecryptFileToStorage"));
}

TEST_F(LargeContentDecryptionTest, StaleStatesAreRemoved) {
    for (const std::int32_t id : {34, 35, 36}) LumUtility::UpdateDecryptStatus(id, DecryptStatus::DECRYPTED);
    // A key with the same prefix but no number after it belongs to no content, so the clean-up
    // removes it too.
    SettingsHelper::SaveLocalStorageValue("DEC_x", std::int32_t{3});

    LumUtility::ClearUnusedDecryptionStatus(std::vector<std::int32_t>{35});
    EXPECT_EQ(LumUtility::GetDecryptStatus(34), DecryptStatus::NA);
    EXPECT_EQ(LumUtility::GetDecryptStatus(35), DecryptStatus::DECRYPTED);
    EXPECT_FALSE(SettingsHelper::GetLocalStorageValue("DEC_x"));

    // An empty list means that no content is in use, not that there is nothing to do: the last
    // state goes as well.
    LumUtility::ClearUnusedDecryptionStatus(std::vector<std::int32_t>{});
    EXPECT_EQ(LumUtility::GetDecryptStatus(35), DecryptStatus::NA);
}

}  // namespace
}  // namespace lumora
