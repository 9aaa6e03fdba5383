/*
 * Checks how the stored sync records decide whether a full sync is due. A sync day begins at the
 * daily start time; within it, a failed sync is retried after growing pauses until the failure
 * count reaches four, and a success ends the attempts. The fixture writes the last start, last
 * success, failure count and retry time into local storage and sets the clock, and
 * IsFullSyncNeeded then reads them all. That call also writes: when it finds a new sync day it
 * resets the count and the retry time, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/LogData.h"
#include "foundation/LogHelper.h"
#include "foundation/LogSink.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilitySyncState.h"
#include "foundation/SettingsHelper.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using namespace std::chrono;
using platform::LocalTime;
using C = LumConstants;

LocalTime At(year_month_day date, hours h, minutes m = 0min, seconds s = 0s) {
    return LocalTime{local_days{date}.time_since_epoch() + h + m + s};
}
LocalTime Today(hours h, minutes m = 0min, seconds s = 0s) { return At(2024y / March / 15, h, m, s); }

// Log sink that keeps the text lines for the test. Both methods take the lock because lines may
// arrive from another thread.
class LogLines final : public LogSink {
public:
    void AddLog(const std::string& logText) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(logText);
    }
    void AddDeviceError(const DeviceError&) override {}
    std::vector<LogData> GetLog() override { return {}; }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class SyncStateTest : public ::testing::Test {
protected:
    // Four hours behind UTC, so reading a stored local time as UTC would shift the expected
    // results.
    SyncStateTest() { clock.SetUtcOffset(-hours{4}); }

    // The offset is what the server is ahead by: 10:34:30 with 30000 ms is 10:35:00 on the server,
    // which is the time that decides.
    void SetNow(LocalTime deviceLocal, milliseconds serverOffset = 0ms) {
        clock.SetLocalNow(deviceLocal);
        SettingsHelper::SaveLocalStorageValue(C::SETTING_SERVER_TIME_DIFFERENCE_OFFSET,
                                              static_cast<double>(serverOffset.count()));
    }
    // nullopt removes the key, while an empty text is stored as such, so tests can set up both
    // states and check that they are treated alike.
    static void Store(const char* key, const std::optional<std::string>& value) {
        if (value) {
            SettingsHelper::SaveLocalStorageValue(key, *value);
        } else {
            SettingsHelper::RemoveLocalStorageKey(key);
        }
    }
    static void StoreCount(std::optional<std::int32_t> count) {
        if (count) {
            SettingsHelper::SaveLocalStorageValue(C::DOWNLOAD_FAILED_COUNT_AFTER_SYNC_TIME, *count);
        } else {
            SettingsHelper::RemoveLocalStorageKey(C::DOWNLOAD_FAILED_COUNT_AFTER_SYNC_TIME);
        }
    }
    // Returns nullopt for a missing key, so an untouched absent count is not mistaken for a count
    // reset to zero.
    static std::optional<std::int32_t> StoredCount() {
        const auto stored = SettingsHelper::GetLocalStorageValue(C::DOWNLOAD_FAILED_COUNT_AFTER_SYNC_TIME);
        if (!stored) return std::nullopt;
        return platform::ToInt32(stored);
    }
    static std::optional<std::string> StoredRetry() {
        const auto stored = SettingsHelper::GetLocalStorageValue(C::DOWNLOAD_RETRY_SCHEDULE_DATETIME);
        if (!stored) return std::nullopt;
        return platform::ToText(stored);
    }
    static void SetDailyStart(const std::string& start) {
        SettingsHelper::AddSetting(C::SETTING_PLANOGRAM_SYNC_START_TIME_KEY, start, false);
    }

    testing::TestAppContext context;
    platform::ManualClock clock;
    platform::ScopedCurrentClock scopedClock{clock};
};

// One row of stored state with the expected answer. opensNewSyncDay tells whether the call must
// also reset the count and the retry time.
struct DecisionCase {
    const char* name;
    const char* dailyStart;
    std::optional<std::string> lastFullSync;
    std::optional<std::string> lastFullSyncSuccess;
    std::optional<std::int32_t> failedCount;
    std::optional<std::string> retry;
    LocalTime deviceNow;
    milliseconds serverOffset;
    bool needed;
    bool opensNewSyncDay;
};

// The checks have an order. A last start before the latest daily start opens a new sync day;
// otherwise a success since then, or a count of 4, ends the attempts; otherwise the retry time
// decides.
TEST_F(SyncStateTest, IsFullSyncNeededDecidesFromTheStoredBookkeeping) {
    const std::string started = "2024-03-15 10:05:00";
    const std::string retryAt = "2024-03-15 10:35:00";
    // Without a retry time the pause is counted from the last start at 10:05 and doubles: count 1
    // gives 30 minutes (10:35), count 2 gives 60 (11:05), count 3 gives 120 (12:05). A count of 0
    // or none is treated like 1. With a daily start of 23:00 and a time of 01:00, the latest start
    // is yesterday's: a sync begun at 23:10 belongs to this sync day, one begun at 22:50 does not,
    // even with a retry planned for 05:00.
    const std::vector<DecisionCase> cases = {
        {"fresh device", "10:00:00", std::nullopt, std::nullopt, std::nullopt, std::nullopt, Today(10h, 20min), 0ms,
         true, true},
        {"retry not yet due", "10:00:00", started, std::nullopt, 1, retryAt, Today(10h, 20min), 0ms, false, false},
        {"retry a second early", "10:00:00", started, std::nullopt, 1, retryAt, Today(10h, 34min, 59s), 0ms, false,
         false},
        {"retry due at its second", "10:00:00", started, std::nullopt, 1, retryAt, Today(10h, 35min), 0ms, true,
         false},
        {"server ahead reaches the retry", "10:00:00", started, std::nullopt, 1, retryAt, Today(10h, 34min, 30s),
         30000ms, true, false},
        {"count 1, no retry time, early", "10:00:00", started, std::nullopt, 1, "", Today(10h, 34min, 59s), 0ms,
         false, false},
        {"count 1, no retry time, due", "10:00:00", started, std::nullopt, 1, " ", Today(10h, 35min), 0ms, true,
         false},
        {"count 0, no retry time, early", "10:00:00", started, std::nullopt, 0, "", Today(10h, 34min, 59s), 0ms,
         false, false},
        {"count 0, no retry time, due", "10:00:00", started, std::nullopt, 0, "", Today(10h, 35min), 0ms, true, false},
        {"no count, no retry time, due", "10:00:00", started, std::nullopt, std::nullopt, std::nullopt,
         Today(10h, 35min), 0ms, true, false},
        {"count 2, no retry time, early", "10:00:00", started, std::nullopt, 2, "", Today(11h, 4min, 59s), 0ms, false,
         false},
        {"count 2, no retry time, due", "10:00:00", started, std::nullopt, 2, "", Today(11h, 5min), 0ms, true, false},
        {"count 3, no retry time, due", "10:00:00", started, std::nullopt, 3, "", Today(12h, 5min), 0ms, true, false},
        {"count 4 gives up for the day", "10:00:00", started, std::nullopt, 4, retryAt, Today(23h), 0ms, false,
         false},
        {"succeeded in this sync day", "10:00:00", started, "2024-03-15 10:30:00", 0, "", Today(18h), 0ms, false,
         false},
        {"success only in the day before", "10:00:00", started, "2024-03-14 10:30:00", 1, retryAt, Today(10h, 40min),
         0ms, true, false},
        {"a second before the next daily start", "10:00:00", "2024-03-14 14:00:00", std::nullopt, 4,
         "2024-03-14 18:00:00", Today(9h, 59min, 59s), 0ms, false, false},
        {"the next daily start opens a sync day", "10:00:00", "2024-03-14 14:00:00", std::nullopt, 4,
         "2024-03-14 18:00:00", Today(10h), 0ms, true, true},
        {"HH:mm daily start", "10:00", "2024-03-15 09:55:00", std::nullopt, 4, retryAt, Today(10h), 0ms, true, true},
        {"late start: latest is yesterday 23:00", "23:00:00", "2024-03-14 23:10:00", std::nullopt, 1,
         "2024-03-14 23:40:00", Today(1h), 0ms, true, false},
        {"late start: started before it", "23:00:00", "2024-03-14 22:50:00", std::nullopt, 2, "2024-03-15 05:00:00",
         Today(1h), 0ms, true, true},
        {"late start: count 4 after it", "23:00:00", "2024-03-14 23:10:00", std::nullopt, 4, "2024-03-14 23:40:00",
         Today(1h), 0ms, false, false},
    };
    for (const DecisionCase& test : cases) {
        SCOPED_TRACE(test.name);
        SetDailyStart(test.dailyStart);
        // Storage carries over between rows, and the call itself may change it, so all four
        // records are rewritten or removed before each decision.
        Store(C::DOWNLOAD_LAST_FULL_SYNC_DATETIME, test.lastFullSync);
        Store(C::DOWNLOAD_LAST_FULL_SYNC_SUCCESS_DATETIME, test.lastFullSyncSuccess);
        StoreCount(test.failedCount);
        Store(C::DOWNLOAD_RETRY_SCHEDULE_DATETIME, test.retry);
        SetNow(test.deviceNow, test.serverOffset);

        EXPECT_EQ(LumUtility::IsFullSyncNeeded(), test.needed);
        // A new sync day leaves a count of 0 and an empty retry text. In the other rows the
        // records must come out as they went in, with absent ones still absent.
        if (test.opensNewSyncDay) {
            EXPECT_EQ(StoredCount(), 0);
            EXPECT_EQ(StoredRetry(), "");
        } else {
            EXPECT_EQ(StoredCount(), test.failedCount);
            EXPECT_EQ(StoredRetry(), test.retry);
        }
    }
}

// Plays one sync day: the pipeline starts a full sync whenever one is needed, and each one fails
// five minutes later, storing what the pipeline stores on a failed full sync.
TEST_F(SyncStateTest, FailedFullSyncsAreRetriedWithGrowingPausesUntilTheNextDay) {
    // due is the first second at which a sync is needed; countAfterFailure is the count stored
    // once that sync has failed.
    struct Attempt {
        LocalTime due;
        std::int32_t countAfterFailure;
    };
    const std::vector<Attempt> attempts = {
        {Today(10h), 1},         // the daily start
        {Today(10h, 35min), 2},  // 30 minutes after the first failure at 10:05
        {Today(11h, 40min), 3},  // 60 minutes after the failure at 10:40
        {Today(13h, 45min), 4},  // 120 minutes after the failure at 11:45
    };
    SetDailyStart("10:00:00");
    // One second before the daily start the latest sync day is still yesterday's, which ended in
    // success, so nothing is needed.
    SetNow(Today(9h, 59min, 59s));
    Store(C::DOWNLOAD_LAST_FULL_SYNC_DATETIME, "2024-03-14 10:00:00");
    Store(C::DOWNLOAD_LAST_FULL_SYNC_SUCCESS_DATETIME, "2024-03-14 10:20:00");
    ASSERT_FALSE(LumUtility::IsFullSyncNeeded()) << "yesterday's sync day succeeded";

    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(LumExtensions::ToLumDateTimeString(attempt.due));
        // Probing one second before and then exactly at the due time pins the moment down to the
        // second.
        SetNow(attempt.due - 1s);
        EXPECT_FALSE(LumUtility::IsFullSyncNeeded());
        SetNow(attempt.due);
        ASSERT_TRUE(LumUtility::IsFullSyncNeeded());

        // The start must be stored as soon as the sync begins. Otherwise the last start would
        // remain yesterday's and each later check would open a new sync day and reset the count.
        Store(C::DOWNLOAD_LAST_FULL_SYNC_DATETIME, LumExtensions::ToLumDateTimeString(attempt.due));
        const LocalTime failedAt = attempt.due + 5min;
        SetNow(failedAt);
        // Builds on the reset done by IsFullSyncNeeded at 10:00, which stored 0, so the first
        // failure makes the count 1.
        StoreCount(StoredCount().value_or(0) + 1);
        EXPECT_EQ(StoredCount(), attempt.countAfterFailure);
        // The pause runs from the failure, not from the start: 10:05 plus 30 minutes is 10:35,
        // 10:40 plus 60 is 11:40, and 11:45 plus 120 is 13:45.
        Store(C::DOWNLOAD_RETRY_SCHEDULE_DATETIME,
              LumExtensions::ToLumDateTimeString(
                  LumExtensions::AddMinutesInExponentialFormat(failedAt, 2, attempt.countAfterFailure)));
    }

    // The fourth failure was at 13:50; from then on the count of 4 blocks further attempts until
    // the next daily start.
    SetNow(Today(23h, 59min, 59s));
    EXPECT_FALSE(LumUtility::IsFullSyncNeeded()) << "no fifth attempt in the same sync day";
    // The next daily start lifts the block and clears both records, although the last sync did not
    // succeed.
    SetNow(At(2024y / March / 16, 10h));
    EXPECT_TRUE(LumUtility::IsFullSyncNeeded());
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_EQ(StoredRetry(), "");
}

// IsFullSyncPending passes the parse error on, while IsFullSyncNeeded turns it into false and one
// log line.
TEST_F(SyncStateTest, AStoredDateTimeThatDoesNotParseStopsRetriesWithALogLine) {
    const auto lines = std::make_shared<LogLines>();
    LogHelper::InstallSink(lines);
    SetDailyStart("10:00:00");
    SetNow(Today(18h));
    StoreCount(2);
    Store(C::DOWNLOAD_RETRY_SCHEDULE_DATETIME, "");

    // The first text has a one-digit hour, the second a different date layout; both are rejected.
    for (const char* lastFullSync : {"2024-03-15 9:05:00", "15.03.2024 10:05"}) {
        Store(C::DOWNLOAD_LAST_FULL_SYNC_DATETIME, std::string(lastFullSync));
        EXPECT_THROW(LumUtility::IsFullSyncPending(false), std::invalid_argument);
        EXPECT_FALSE(LumUtility::IsFullSyncNeeded()) << lastFullSync;
    }
    // With a valid start again, the decision gets as far as the retry time, which is now the text
    // that does not parse.
    Store(C::DOWNLOAD_LAST_FULL_SYNC_DATETIME, "2024-03-15 10:05:00");
    Store(C::DOWNLOAD_RETRY_SCHEDULE_DATETIME, "soon");
    EXPECT_FALSE(LumUtility::IsFullSyncNeeded());
    EXPECT_EQ(StoredCount(), 2) << "nothing stored is reset";

    // Lines may still be on their way to the sink, so wait first and only then remove it; in the
    // other order some could be lost.
    LogHelper::WaitUntilIdle();
    LogHelper::InstallSink(nullptr);
    const auto logged = lines->Lines();
    // Three lines come from the three IsFullSyncNeeded calls. The two direct calls that threw add
    // none.
    ASSERT_EQ(logged.size(), 3u);
    for (const std::string& line : logged)
        EXPECT_NE(line.find("More Detail: LumUtility.IsFullySyncNeeded"), std::string::npos) << line;
}

// false looks at the last start and true at the last success. A start at exactly 10:00:00 belongs
// to the current sync day, while a success at 09:59:59 is a second too early and leaves the sync
// pending.
TEST_F(SyncStateTest, IsFullSyncPendingLooksAtTheStartedOrTheSucceededSync) {
    SetDailyStart("10:00:00");
    SetNow(Today(12h));
    Store(C::DOWNLOAD_LAST_FULL_SYNC_DATETIME, "2024-03-15 10:00:00");
    Store(C::DOWNLOAD_LAST_FULL_SYNC_SUCCESS_DATETIME, "2024-03-15 09:59:59");
    EXPECT_FALSE(LumUtility::IsFullSyncPending(false));
    EXPECT_TRUE(LumUtility::IsFullSyncPending(true));
    // Text made only of white space counts as no success at all.
    Store(C::DOWNLOAD_LAST_FULL_SYNC_SUCCESS_DATETIME, "\t ");
    EXPECT_TRUE(LumUtility::IsFullSyncPending(true));
}

// A missing flag means not failed. The flag is read both from a stored bool and from the text
// "False".
TEST_F(SyncStateTest, IsLastSyncFailedReadsTheFlag) {
    EXPECT_FALSE(LumUtility::IsLastSyncFailed());
    SettingsHelper::SaveLocalStorageValue(C::DOWNLOAD_IS_LAST_SYNC_FAILED, true);
    EXPECT_TRUE(LumUtility::IsLastSyncFailed());
    SettingsHelper::SaveLocalStorageValue(C::DOWNLOAD_IS_LAST_SYNC_FAILED, std::string("False"));
    EXPECT_FALSE(LumUtility::IsLastSyncFailed());
}

}  // namespace
}  // namespace lumora
