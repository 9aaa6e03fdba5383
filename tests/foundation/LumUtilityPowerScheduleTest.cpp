/*
 * Checks when display panels are due to be on or off, which power commands follow from that, and
 * how the schedule is written out as text and JSON. The schedule functions take their input from
 * global state: the current clock, the stored server offset, the settings and the installed panel
 * control. A test therefore sets the window and the time first, then calls the function, then
 * reads the recorded commands or the stored off time. Commands that run in the background are
 * awaited with a time limit. Two tests leave out the schedule fixture and check the time zone text
 * with clocks of their own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityPowerSchedule.h"
#include "foundation/PanelPowerControl.h"
#include "foundation/SettingsHelper.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using namespace std::chrono;
using platform::LocalTime;
using C = LumConstants;

// 2024-03-15 is a Friday.
constexpr year_month_day kFriday = 2024y / March / 15;

// Builds wall-clock time by adding the parts to midnight of the date, with no zone conversion, so
// the result does not depend on the UTC offset of the clock.
LocalTime At(year_month_day date, hours h, minutes m = 0min, seconds s = 0s) {
    return LocalTime{local_days{date}.time_since_epoch() + h + m + s};
}

LocalTime OnFriday(hours h, minutes m = 0min, seconds s = 0s) { return At(kFriday, h, m, s); }

// The panel control of the device: answers as told and records what it was asked.
class RecordingPanelControl final : public PanelPowerControl {
public:
    explicit RecordingPanelControl(bool answer) : answer_(answer) {}

    // The lock is held until the coroutine returns, so recording the action and raising the signal
    // form one step for a reader on another thread.
    platform::Task<bool> PanelAction(PanelCommandActionType action) override {
        std::lock_guard lock(mutex_);
        actions_.push_back(action);
        // A promise accepts one value and throws on a second, so the flag lets just the first
        // action set it; later actions are still recorded.
        if (!signalled_) {
            signalled_ = true;
            firstAction_.set_value();
        }
        co_return answer_;
    }

    // Returns a copy taken under the lock, because a background command may append while the test
    // is comparing.
    std::vector<PanelCommandActionType> Actions() {
        std::lock_guard lock(mutex_);
        return actions_;
    }
    // Waits at most five seconds and gives false on timeout, so a missing command fails the test
    // instead of hanging it. Waiting does not consume the future, so a repeated call is fine.
    bool WaitForAction() { return firstActionSeen_.wait_for(5s) == std::future_status::ready; }

private:
    const bool answer_;
    std::mutex mutex_;
    std::vector<PanelCommandActionType> actions_;
    bool signalled_ = false;
    std::promise<void> firstAction_;
    // Has to stay below firstAction_: members are initialised in order of declaration, and this
    // one takes its future from the promise.
    std::future<void> firstActionSeen_ = firstAction_.get_future();
};

// Fixture that gives each test its own app context and a clock that stands still until it is set.
class PowerScheduleTest : public ::testing::Test {
protected:
    // The device runs one hour ahead of UTC, so code that mixed up local time and UTC would miss
    // the expected values by an hour.
    PowerScheduleTest() { clock.SetUtcOffset(hours{1}); }
    // The control is installed globally and would outlive the test, so it is taken out here,
    // before the members are destroyed.
    ~PowerScheduleTest() override { PanelPowerControl::Install(nullptr); }

    // The device's local clock, and the server's lead over it.
    void SetNow(LocalTime deviceLocal, milliseconds serverOffset = 0ms) {
        clock.SetLocalNow(deviceLocal);
        // Stored as a double in milliseconds, positive when the server is ahead: a device time of
        // 23:00:00 with 90000 gives a server time of 23:01:30. Leaving the argument out resets the
        // offset to zero.
        SettingsHelper::SaveLocalStorageValue(C::SETTING_SERVER_TIME_DIFFERENCE_OFFSET,
                                              static_cast<double>(serverOffset.count()));
    }
    static void Configure(const char* key, const std::string& value) { SettingsHelper::AddSetting(key, value, false); }
    // Writes all three settings on each call, so leaving out weekOffs clears the off-days set
    // before. Tests that set off-days separately must do so after this call.
    static void ConfigureWindow(const std::string& on, const std::string& off, const std::string& weekOffs = {}) {
        Configure(C::SETTING_PANEL_ON_TIME_KEY, on);
        Configure(C::SETTING_PANEL_OFF_TIME_KEY, off);
        Configure(C::SETTING_WEEK_OFF_KEY, weekOffs);
    }
    // Keeps a missing key (nullopt) apart from a stored empty text, so tests can tell that nothing
    // was recorded.
    static std::optional<std::string> LastOffTime() {
        const auto stored = SettingsHelper::GetLocalStorageValue(C::LAST_OFF_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES);
        if (!stored) return std::nullopt;
        return platform::ToText(stored);
    }
    // The panel-off task, which ends at once with the recording control.
    static void PanelOff() {
        // ASSERT_TRUE returns from the enclosing function, which is why this helper is void. An
        // exception from the task has to leave the helper too, since one test expects
        // std::invalid_argument from it.
        platform::Task<void> panelOff = LumUtility::HandlePanelOff();
        ASSERT_TRUE(panelOff.IsCompleted());
        panelOff.Result();
    }
    // Replaces the control installed before and hands the same object back, so the test can read
    // what was sent to it.
    std::shared_ptr<RecordingPanelControl> InstallControl(bool answer) {
        auto control = std::make_shared<RecordingPanelControl>(answer);
        PanelPowerControl::Install(control);
        return control;
    }

    testing::TestAppContext context;
    platform::ManualClock clock;
    // Refers to clock, so it must be declared after it; destruction runs in reverse and ends the
    // scope while clock still exists.
    platform::ScopedCurrentClock scopedClock{clock};
};

// One row for IsPanelTime. Blank on or off texts stand for the defaults 09:00 and 22:00, and the
// decision is made at deviceNow plus serverOffset.
struct PanelTimeCase {
    const char* name;
    const char* on;
    const char* off;
    const char* weekOffs;
    LocalTime deviceNow;
    milliseconds serverOffset;
    bool expected;
};

// Both ends of the window are exclusive: at exactly 09:00:00 and at exactly 22:00:00 the answer is
// false. When on is later than off the window runs over midnight, so 23:00 and 05:00 lie inside
// 20:00 to 06:00 and 12:00 does not. Equal times give an empty window.
TEST_F(PowerScheduleTest, IsPanelTimeFollowsTheWindowOnServerTime) {
    // Offset rows: 21:59:30 plus 60 s is 22:00:30, past off, while 22:00:30 minus 60 s is
    // 21:59:30, still on. "9:00" does not parse and counts as the minimum date-time, so the window
    // is already open at 00:00:01. An off-day goes by the current date: at 02:00 on Saturday the
    // panels are off, although that window began on Friday.
    const std::vector<PanelTimeCase> cases = {
        {"defaults before off", "", "  ", "", OnFriday(21h, 59min, 59s), 0ms, true},
        {"defaults at off", "", "", "", OnFriday(22h), 0ms, false},
        {"defaults at on (strict)", "", "", "", OnFriday(9h), 0ms, false},
        {"defaults after on", "", "", "", OnFriday(9h, 0min, 1s), 0ms, true},
        {"server ahead reaches off", "", "", "", OnFriday(21h, 59min, 30s), 60000ms, false},
        {"server ahead passes on", "", "", "", OnFriday(8h, 59min, 30s), 60000ms, true},
        {"server behind before off", "", "", "", OnFriday(22h, 0min, 30s), -60000ms, true},
        {"HH:mm times inside", "08:30", "17:45", "", OnFriday(17h, 44min, 59s), 0ms, true},
        {"HH:mm times at off", "08:30", "17:45", "", OnFriday(17h, 45min), 0ms, false},
        {"overnight late evening", "20:00:00", "06:00:00", "", OnFriday(23h), 0ms, true},
        {"overnight early morning", "20:00:00", "06:00:00", "", OnFriday(5h), 0ms, true},
        {"overnight midday", "20:00:00", "06:00:00", "", OnFriday(12h), 0ms, false},
        {"overnight at off", "20:00:00", "06:00:00", "", OnFriday(6h), 0ms, false},
        {"equal times", "08:00:00", "08:00:00", "", OnFriday(8h), 0ms, false},
        {"equal times later", "08:00:00", "08:00:00", "", OnFriday(15h), 0ms, false},
        {"one-digit hour is the minimum date-time", "9:00", "", "", OnFriday(0h, 0min, 1s), 0ms, true},
        {"one-digit hour until off", "9:00", "", "", OnFriday(22h), 0ms, false},
        {"today an off-day", "", "", "THU,FRI", OnFriday(12h), 0ms, false},
        {"off-days at the weekend", "", "", "SAT,SUN", OnFriday(12h), 0ms, true},
        {"overnight into an off-day", "20:00:00", "06:00:00", "SAT", At(2024y / March / 16, 2h), 0ms, false},
    };
    for (const PanelTimeCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The settings carry over from row to row, so all three are rewritten each time.
        ConfigureWindow(test.on, test.off, test.weekOffs);
        SetNow(test.deviceNow, test.serverOffset);
        EXPECT_EQ(LumUtility::IsPanelTime(), test.expected);
    }
}

// One row with the four instants around the server's current time, which is again deviceNow plus
// serverOffset.
struct InstantsCase {
    const char* name;
    const char* on;
    const char* off;
    const char* weekOffs;
    LocalTime deviceNow;
    milliseconds serverOffset;
    LocalTime previousOn;
    LocalTime previousOff;
    LocalTime nextOff;
    LocalTime nextOn;
};

// Checks the on and off instants on either side of now, including how the next on moves past
// weekly off-days.
TEST_F(PowerScheduleTest, PreviousAndNextInstants) {
    const auto thursday = [](hours h) { return At(2024y / March / 14, h); };
    const auto saturday = [](hours h) { return At(2024y / March / 16, h); };
    const auto monday = [](hours h) { return At(2024y / March / 18, h); };
    // An off equal to now is both the previous and the next off. Off-days move just the next on:
    // with FRI off, the next off is still Friday 22:00. A weekend skip gives Monday 09:00 for the
    // default window but Monday 00:00 for the overnight one. With every day off the search starts
    // at Saturday the 16th and stops after six skips, on Friday the 22nd.
    const std::vector<InstantsCase> cases = {
        {"defaults at midday", "", "", "", OnFriday(12h), 0ms, OnFriday(9h), thursday(22h), OnFriday(22h),
         saturday(9h)},
        {"defaults before on", "", "", "", OnFriday(8h), 0ms, thursday(9h), thursday(22h), OnFriday(22h),
         OnFriday(9h)},
        {"an off equal to now stays today", "", "", "", OnFriday(22h), 0ms, OnFriday(9h), OnFriday(22h),
         OnFriday(22h), saturday(9h)},
        {"after off", "", "", "", OnFriday(23h), 0ms, OnFriday(9h), OnFriday(22h), saturday(22h), saturday(9h)},
        {"server ahead passes on", "", "", "", OnFriday(8h, 59min, 30s), 60000ms, OnFriday(9h), thursday(22h),
         OnFriday(22h), saturday(9h)},
        {"HH:mm times", "07:15", "19:30", "", OnFriday(12h), 0ms, OnFriday(7h) + 15min, thursday(19h) + 30min,
         OnFriday(19h) + 30min, saturday(7h) + 15min},
        {"weekend skipped", "", "", "SAT,SUN", OnFriday(12h), 0ms, OnFriday(9h), thursday(22h), OnFriday(22h),
         monday(9h)},
        {"overnight weekend skipped gives midnight", "20:00:00", "06:00:00", "SAT,SUN", OnFriday(21h), 0ms,
         OnFriday(20h), OnFriday(6h), saturday(6h), monday(0h)},
        {"overnight without skip", "20:00:00", "06:00:00", "", OnFriday(21h), 0ms, OnFriday(20h), OnFriday(6h),
         saturday(6h), saturday(20h)},
        {"today an off-day before on", "", "", "FRI", OnFriday(8h), 0ms, thursday(9h), thursday(22h), OnFriday(22h),
         saturday(9h)},
        {"every day off stops after six skips", "", "", "MON,TUE,WED,THU,FRI,SAT,SUN", OnFriday(12h), 0ms,
         OnFriday(9h), thursday(22h), OnFriday(22h), At(2024y / March / 22, 9h)},
    };
    for (const InstantsCase& test : cases) {
        SCOPED_TRACE(test.name);
        ConfigureWindow(test.on, test.off, test.weekOffs);
        SetNow(test.deviceNow, test.serverOffset);
        // The four getters take no arguments and are called under the same clock and settings, so
        // their results describe one moment.
        EXPECT_EQ(LumUtility::GetPreviousPanelOnTime(), test.previousOn);
        EXPECT_EQ(LumUtility::GetPreviousPanelOffTime(), test.previousOff);
        EXPECT_EQ(LumUtility::GetNextPanelOffTime(), test.nextOff);
        EXPECT_EQ(LumUtility::GetNextPanelOnTime(), test.nextOn);
    }
}

// Separates two kinds of odd text: one that cannot be parsed gives the minimum date-time, a blank
// one gives the default.
TEST_F(PowerScheduleTest, ATimeOfDayThatDoesNotParseIsTheMinimumDateTime) {
    SetNow(OnFriday(12h));
    // The on text has a one-digit hour and the off text has four parts; neither form is accepted.
    ConfigureWindow("9:00", "22:00:00:00");
    EXPECT_EQ(LumUtility::GetPanelOnTime(), LumExtensions::MinimumDateTime());
    EXPECT_EQ(LumUtility::GetPanelOffTime(), LumExtensions::MinimumDateTime());
    // A single space counts as blank just like the empty text, and the defaults are placed on the
    // current date, here Friday.
    ConfigureWindow(" ", "");
    EXPECT_EQ(LumUtility::GetPanelOnTime(), OnFriday(9h));
    EXPECT_EQ(LumUtility::GetPanelOffTime(), OnFriday(22h));
}

// The match is case-sensitive, so "sat" does not make Saturday an off-day, and a blank list has no
// off-days.
TEST_F(PowerScheduleTest, WeeklyOffDaysMatchTheUpperCaseEnglishNames) {
    struct DayCase {
        const char* weekOffs;
        year_month_day day;
        bool expected;
    };
    const std::vector<DayCase> cases = {
        {"SAT,SUN", 2024y / March / 16, true},  {"SAT,SUN", 2024y / March / 17, true},
        {"SAT,SUN", 2024y / March / 18, false}, {"MON", 2024y / March / 18, true},
        {"TUE,WED,THU", 2024y / March / 14, true}, {"sat", 2024y / March / 16, false},
        {"", 2024y / March / 16, false},        {"   ", 2024y / March / 17, false},
    };
    // The clock stays on Friday for the whole table, so the results show that CheckWeeklyOffTime
    // goes by the date passed in and not by today.
    SetNow(OnFriday(12h));
    for (const DayCase& test : cases) {
        SCOPED_TRACE(test.weekOffs);
        Configure(C::SETTING_WEEK_OFF_KEY, test.weekOffs);
        EXPECT_EQ(LumUtility::CheckWeeklyOffTime(At(test.day, 10h)), test.expected);
    }
    // With Friday as today and SAT as the off-day, today is a working day and tomorrow is not.
    Configure(C::SETTING_WEEK_OFF_KEY, "SAT");
    EXPECT_FALSE(LumUtility::IsWeeklyOffTime());
    EXPECT_TRUE(LumUtility::IsNextDayWeeklyOff());
    // 23:59:30 plus 60 s is 00:00:30 on the next day, so the off-day begins by server time while
    // the device still shows Friday.
    SetNow(OnFriday(23h, 59min, 30s), 60000ms);  // the server's day is already Saturday
    EXPECT_TRUE(LumUtility::IsWeeklyOffTime());
}

// Walks through one off period: nothing is sent inside the window, one command after it closes,
// and no second command later that night.
TEST_F(PowerScheduleTest, HandlePanelOffSendsOnceOutsidePanelTimeAndRecordsServerTime) {
    const auto control = InstallControl(true);
    ConfigureWindow("", "");
    SetNow(OnFriday(12h));
    PanelOff();
    EXPECT_TRUE(control->Actions().empty()) << "inside panel time";
    EXPECT_EQ(LastOffTime(), std::nullopt);

    // The recorded time is the server's: 23:00:00 plus 90 s gives 23:01:30.
    SetNow(OnFriday(23h), 90000ms);
    PanelOff();
    EXPECT_EQ(control->Actions(), std::vector{PanelCommandActionType::POWER_OFF});
    EXPECT_EQ(LastOffTime(), "2024-03-15 23:01:30");

    // At 05:00 on Saturday the previous off is still Friday 22:00. The stored 23:01:30 is later
    // than that, so this period counts as done.
    SetNow(At(2024y / March / 16, 5h));
    PanelOff();
    EXPECT_EQ(control->Actions().size(), 1u) << "the off of this period is done";
    EXPECT_EQ(LastOffTime(), "2024-03-15 23:01:30");
}

// The stored time is compared with the previous off, here Friday 22:00:00. An equal time already
// counts as done, a second earlier does not, and blank text counts as no record.
TEST_F(PowerScheduleTest, HandlePanelOffDecidesFromTheStoredOffTime) {
    struct OffCase {
        const char* name;
        const char* lastOff;
        bool sends;
    };
    const std::vector<OffCase> cases = {
        {"blank", "  ", true},
        {"before the previous off", "2024-03-15 21:59:59", true},
        {"at the previous off", "2024-03-15 22:00:00", false},
        {"after the previous off", "2024-03-15 22:30:00", false},
    };
    ConfigureWindow("", "");
    for (const OffCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh control for each row keeps the action count from including commands of earlier
        // rows.
        const auto control = InstallControl(true);
        SettingsHelper::SaveLocalStorageValue(C::LAST_OFF_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES,
                                              std::string(test.lastOff));
        SetNow(OnFriday(23h));
        PanelOff();
        EXPECT_EQ(control->Actions().size(), test.sends ? 1u : 0u);
    }
}

// The off time is stored only after the control answers true, so a failed command leaves the off
// pending and the next call sends it again.
TEST_F(PowerScheduleTest, HandlePanelOffRetriesAfterAFailedCommand) {
    ConfigureWindow("", "");
    SetNow(OnFriday(23h));
    const auto failing = InstallControl(false);
    PanelOff();
    PanelOff();
    EXPECT_EQ(failing->Actions().size(), 2u);
    EXPECT_EQ(LastOffTime(), std::nullopt);

    // With no control installed the call must still complete without an exception and must leave
    // the off pending for the control installed below.
    PanelPowerControl::Install(nullptr);
    PanelOff();
    EXPECT_EQ(LastOffTime(), std::nullopt) << "no panel control: nothing recorded";

    const auto working = InstallControl(true);
    PanelOff();
    EXPECT_EQ(working->Actions().size(), 1u);
    EXPECT_EQ(LastOffTime(), "2024-03-15 23:00:00");
}

// When on follows off by a second or less, switching off would be pointless: the off is recorded
// as done but not sent.
TEST_F(PowerScheduleTest, HandlePanelOffOnlyRecordsWhenThePanelsWouldGoOnAgainAtOnce) {
    struct GapCase {
        const char* name;
        const char* on;
        const char* off;
        LocalTime now;
        bool sends;
    };
    // Off at 23:59:59 and on at 00:00:00 are one second apart, so no command goes out; with on at
    // 00:00:01 the gap is two seconds and the command is sent. Equal times are skipped at 08:00
    // itself but not at 15:00, when the next on is hours away.
    const std::vector<GapCase> cases = {
        {"equal times at the moment", "08:00:00", "08:00:00", OnFriday(8h), false},
        {"one second gap at midnight", "00:00:00", "23:59:59", OnFriday(23h, 59min, 59s), false},
        {"two seconds gap", "00:00:01", "23:59:59", OnFriday(23h, 59min, 59s), true},
        {"equal times hours later", "08:00:00", "08:00:00", OnFriday(15h), true},
    };
    for (const GapCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Without this, the record of an earlier row would count as an off already done: the
        // second row stores 23:59:59, which is exactly the previous off of the third row, and that
        // row would send nothing.
        SettingsHelper::RemoveLocalStorageKey(C::LAST_OFF_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES);
        const auto control = InstallControl(true);
        ConfigureWindow(test.on, test.off);
        SetNow(test.now);
        PanelOff();
        EXPECT_EQ(control->Actions().size(), test.sends ? 1u : 0u);
        // The time is recorded whether or not a command was sent; the offset is zero, so it equals
        // the device time.
        EXPECT_EQ(LastOffTime(), LumExtensions::ToLumDateTimeString(test.now));
    }
}

// Unlike blank text, a malformed stored time is an error that the schedule functions pass on to
// the caller.
TEST_F(PowerScheduleTest, AStoredOffTimeThatDoesNotParseReachesTheCaller) {
    const auto control = InstallControl(true);
    ConfigureWindow("", "");
    SetNow(OnFriday(23h));
    SettingsHelper::SaveLocalStorageValue(C::LAST_OFF_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES,
                                          std::string("2024-03-15 9:00:00"));
    // The one-digit hour is what makes the stored text invalid. The exception comes before a
    // command is sent, as the empty action list below shows.
    EXPECT_THROW(LumUtility::IsPanelOffPending(), std::invalid_argument);
    EXPECT_THROW(PanelOff(), std::invalid_argument);
    EXPECT_TRUE(control->Actions().empty());
}

// Power-on is pending when the stored on time is missing, empty or earlier than the previous on.
TEST_F(PowerScheduleTest, PanelOnIsPendingUntilAPowerCommandSinceThePreviousOn) {
    struct OnCase {
        std::optional<std::string> lastOn;
        LocalTime now;
        bool pending;
    };
    // At 10:00 the previous on is Friday 09:00, so 08:59:59 is too early and 09:00:00 is enough.
    // At 08:00 it is still Thursday 09:00, so 09:30 on Thursday counts as done and 08:30 does not.
    // The last row is pending although 08:00 lies outside the window.
    const std::vector<OnCase> cases = {
        {std::nullopt, OnFriday(10h), true},
        {"", OnFriday(10h), true},
        {"2024-03-15 08:59:59", OnFriday(10h), true},
        {"2024-03-15 09:00:00", OnFriday(10h), false},
        {"2024-03-14 09:30:00", OnFriday(8h), false},
        {"2024-03-14 08:30:00", OnFriday(8h), true},
    };
    ConfigureWindow("", "");
    for (const OnCase& test : cases) {
        SCOPED_TRACE(test.lastOn.value_or("absent"));
        if (test.lastOn) {
            SettingsHelper::SaveLocalStorageValue(C::LAST_ON_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES, *test.lastOn);
        } else {
            SettingsHelper::RemoveLocalStorageKey(C::LAST_ON_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES);
        }
        SetNow(test.now);
        EXPECT_EQ(LumUtility::IsPanelOnPending(), test.pending);
    }
}

// The stored Thursday 21:00 is before Friday 09:00, so the on is pending and one command for it is
// expected.
TEST_F(PowerScheduleTest, DoPanelOnIfNotDoneTodaySwitchesAllPanelsOnInTheBackground) {
    const auto control = InstallControl(true);
    ConfigureWindow("", "");
    SetNow(OnFriday(10h));
    SettingsHelper::SaveLocalStorageValue(C::LAST_ON_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES,
                                          std::string("2024-03-14 21:00:00"));
    LumUtility::DoPanelOnIfNotDoneToday();
    // The call may return before the command is sent, so the actions are read only after the
    // signal; ASSERT stops the test if it does not come.
    ASSERT_TRUE(control->WaitForAction());
    EXPECT_EQ(control->Actions(), std::vector{PanelCommandActionType::POWER_ON});
}

// Checks the sign and the two-digit padding. The sign stands once in front of both parts: minus 3
// h 30 min is "-03:30", and zero is written with a plus.
TEST(TimeZoneTest, StandardOffsetAsSignedHoursAndMinutes) {
    struct ZoneCase {
        seconds offset;
        const char* expected;
    };
    const std::vector<ZoneCase> cases = {
        {5h + 30min, "+05:30"}, {-3h, "-03:00"}, {0s, "+00:00"}, {-(3h + 30min), "-03:30"}, {14h, "+14:00"},
    };
    platform::ManualClock clock;
    // Installed once for all rows; the loop then changes the offset of the same clock object.
    platform::ScopedCurrentClock scoped(clock);
    for (const ZoneCase& test : cases) {
        clock.SetUtcOffset(test.offset);
        EXPECT_EQ(LumUtility::GetTimeZone(), test.expected);
    }
}

// A zone at UTC+01:00 that keeps summer time (+02:00) from April to October.
class SummerTimeClock final : public platform::Clock {
public:
    explicit SummerTimeClock(platform::UtcTime now) : now_(now) {}
    platform::UtcTime UtcNow() const override { return now_; }
    // Takes the month from the UTC date of the moment asked about, not from now_, so code asking
    // about a winter date in July gets one hour.
    seconds UtcOffsetAt(platform::UtcTime moment) const override {
        const auto monthOfYear = static_cast<unsigned>(year_month_day{floor<days>(moment)}.month());
        return monthOfYear >= 4 && monthOfYear <= 10 ? 2h : 1h;
    }
    // A constant value: time measured with this clock does not advance.
    platform::SteadyTime SteadyNow() const override { return {}; }

private:
    platform::UtcTime now_;
};

// In July the offset in force is +02:00, yet the text must still be the standard +01:00, the same
// as in January.
TEST(TimeZoneTest, SummerTimeDoesNotChangeTheStandardOffset) {
    for (const year_month_day day : {2024y / July / 15, 2024y / January / 15}) {
        const SummerTimeClock clock(sys_days{day});
        platform::ScopedCurrentClock scoped(clock);
        EXPECT_EQ(LumUtility::GetTimeZone(), "+01:00");
    }
}

// Compares the whole JSON text, so key order and number format matter: 08:30 gains its seconds,
// the blank off time becomes the default 22:00:00, and the offset is written as 1500.0.
TEST_F(PowerScheduleTest, BusinessTimeFileHoldsTheCurrentSettings) {
    SetNow(OnFriday(12h), 1500ms);
    ConfigureWindow("08:30", "");
    // Has to follow ConfigureWindow, which has just cleared the off-days.
    Configure(C::SETTING_WEEK_OFF_KEY, "SAT,SUN");
    SettingsHelper::AddSetting(C::SETTING_SCREEN_CAPTURE_INTERVAL_TIME_KEY, std::int32_t{15}, false);
    SettingsHelper::AddSetting(C::CLIENT_CUSTOMER_ID, std::int32_t{7}, false);
    SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, std::int32_t{42});

    LumUtility::WriteBusinessScheduleTime();
    EXPECT_EQ(LumUtility::ReadTextFile("BusinessTime.txt", "BusinessTime"),
              R"({"startTime":"08:30:00","closeTime":"22:00:00","WeeklyOffs":"SAT,SUN",)"
              R"("ScreenCaptureIntervalMinutes":15,"TimeOffsetInMilliseconds":1500.0,"DeviceId":42,"CustomerId":7})");
}

TEST_F(PowerScheduleTest, WriteLumInfoToFileRewritesTheFileInTheBackground) {
    SetNow(OnFriday(12h));
    // Known old content lets the loop below tell whether the background write has happened yet.
    ASSERT_TRUE(LumUtility::SaveStringToTextFile("stale", "BusinessTime.txt", "BusinessTime"));
    // "9:00" does not parse, and the time of day of the minimum date-time is written as 00:00:00.
    ConfigureWindow("9:00", "23:15:00");

    LumUtility::WriteLumInfoToFile();
    // Uses the real steady clock, because the fixture's manual clock stands still and would not
    // reach a deadline.
    const auto deadline = steady_clock::now() + 5s;
    std::optional<std::string> text;
    while ((text = LumUtility::ReadTextFile("BusinessTime.txt", "BusinessTime")) == "stale" &&
           steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    // Settings that this test does not store appear as zero or empty text rather than being left
    // out.
    EXPECT_EQ(text, R"({"startTime":"00:00:00","closeTime":"23:15:00","WeeklyOffs":"",)"
                    R"("ScreenCaptureIntervalMinutes":0,"TimeOffsetInMilliseconds":0.0,"DeviceId":0,"CustomerId":0})");
}

}  // namespace
}  // namespace lumora
