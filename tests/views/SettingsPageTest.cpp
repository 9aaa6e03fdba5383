/*
 * Tests the settings flyout from its text converters up to the real widget, opened over a plain
 * page, the main page or the onboarding page. Device facts come from a fake system root, and tests
 * find the controls by object name or by settings key. Work queued by a click or a change runs on
 * the test's dispatcher, so most checks come after RunUntilIdle. Hooks shared by the process, such
 * as the system root, the page factories and the toasts, are put back after use.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "Views/OnBoardingPage.h"
#include "Views/OnBoardingPageLogic.h"
#include "Views/PageSettings.h"
#include "Views/SettingConverters.h"
#include "Views/SettingsPage.h"
#include "foundation/DeviceSound.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"
#include "foundation/UiServices.h"
#include "player/qt/MainPage.h"
#include "support/TempFolder.h"
#include "support/TestApplication.h"
#include "views/ViewsFixture.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using C = LumConstants;
using Converter::AutoWidthConverter;
using Converter::FontSizeConverter;
using Converter::ForegroundColorConverter;
using Converter::SettingDisplayKeyConverter;
using Converter::SettingKeyValueConverter;
using Converter::TextToVisibilityConverter;

// Keys are matched exactly, including case: "weekOffs" has a label and "WEEKOFFS" has none. An
// unknown key gives an empty label. The schedule sync on-time is labelled as the end and the
// off-time as the start.
TEST(SettingConvertersTest, LabelsOfTheSettingsKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"1localServerIP", "Local Server Ip"},
        {"2customerCode", "Customer Code"},
        {"5DeviceIdentifierSeverGeneratedWithDeviceName", "Device Name(ID)"},
        {"scheduleSyncOnTime", "Schedule Sync End Time"},
        {"scheduleSyncOffTime", "Schedule Sync Start Time"},
        {"touchTimeoutInSeconds", "Touch Time (sec)"},
        {"contentPlaybackSyncInterval", "Content Playback Sync Interval (sec)"},
        {"weekOffs", "Week Offs"},
        {"WEEKOFFS", ""},
        {"rabbitMqHost", ""},
        {"", ""},
    };
    for (const auto& [key, label] : cases) EXPECT_EQ(SettingDisplayKeyConverter::Convert(key), label) << key;
}

// Text that reads as a time, or a date with or without a time, is shown as hours, minutes and
// seconds; a date alone becomes midnight. True and false become ON and OFF whatever their case.
// Anything else stays as it is, such as 25:00:00, which is no time of day, or an address with a
// port.
TEST(SettingConvertersTest, ValuesShowTimesOfDayAndSwitches) {
    const std::pair<const char*, const char*> cases[] = {
        {"9:00:00", "09:00:00"},          {"21:30", "21:30:00"},       {"7:05 PM", "19:05:00"},
        {"2026-12-28 14:05:09", "14:05:09"}, {"12/28/2026 8:00:00 AM", "08:00:00"}, {"2026-12-28", "00:00:00"},
        {"True", "ON"},                   {"false", "OFF"},            {"TRUE", "ON"},
        {"192.168.1.10:8080", "192.168.1.10:8080"}, {"LUMDEMO", "LUMDEMO"}, {"30", "30"},
        {"Saturday,Sunday", "Saturday,Sunday"}, {"25:00:00", "25:00:00"}, {"", ""},
    };
    for (const auto& [value, shown] : cases) EXPECT_EQ(SettingKeyValueConverter::Convert(value), shown) << value;
}

// The status must match to the letter, full stop included: "connected." gets the neutral colour,
// like NA and no value. Text of nothing but blanks counts as empty, so it takes no room in the
// row.
TEST(SettingConvertersTest, StatusColoursVisibilityAndWidths) {
    EXPECT_EQ(ForegroundColorConverter::Convert("Connected."), "#00D751");
    EXPECT_EQ(ForegroundColorConverter::Convert("Disconnected."), "#FF2424");
    EXPECT_EQ(ForegroundColorConverter::Convert("NA"), "#6A8BC8");
    EXPECT_EQ(ForegroundColorConverter::Convert(std::nullopt), "#6A8BC8");
    EXPECT_EQ(ForegroundColorConverter::Convert("connected."), "#6A8BC8");
    for (const auto& [text, visible, width] : {std::tuple{"", false, "auto"}, std::tuple{" \t", false, "auto"},
                                               std::tuple{"Invalid IP", true, "0.3*"}}) {
        EXPECT_EQ(TextToVisibilityConverter::Convert(text), visible) << '"' << text << '"';
        EXPECT_EQ(AutoWidthConverter::Convert(text), width) << '"' << text << '"';
    }
}

// The factors in the rows are percentages: 250 x 4.8 / 100 = 12 and 133 x 5.5 / 100 = 7.315. Rows
// at ratios of exactly 1.9 and 1.33 pin which side of the limit they belong to. The tolerance only
// absorbs floating-point rounding.
TEST(SettingConvertersTest, FontSizesFollowTheGridsShape) {
    const struct {
        double width;
        double height;
        const char* parameter;
        double size;
    } cases[] = {
        {400, 250, "superscriptSign", 12},   // ratio 1.6: height x 4.8
        {400, 200, "superscriptSign", 12},   // ratio 2: the shorter side x 6
        {600, 200, "superscriptSign", 16},   // ratio 3: the shorter side x 8
        {380, 200, "superscriptSign", 15.2}, // ratio 1.9 exactly: the longer side x 4
        {300, 100, "superscriptSign", 12},   // narrow: the longer side x 4
        {400, 200, "", 14.6},                // wide: height x 7.3
        {200, 200, "", 11},                  // not wide: width x 5.5
        {133, 100, "", 7.315},               // ratio 1.33 exactly is not wide
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FontSizeConverter::Convert(c.width, c.height, c.parameter), c.size, 1e-9) << c.width << "x" << c.height;
}

// 1024 MB still counts as megabytes. Halves round to the even neighbour: 0.5 gives 0, 1.5 gives 2,
// 2560 / 1024 = 2.5 gives 2 and 3584 / 1024 = 3.5 gives 4.
TEST(SettingsPageTextTest, DiskSizesSwitchToGigabytesAbove1024Megabytes) {
    constexpr std::uint64_t megabyte = 1024 * 1024;
    EXPECT_EQ(SettingsPage::DiskSizeText(1024 * megabyte, "Free"), "1024 MB (Free)");
    EXPECT_EQ(SettingsPage::DiskSizeText(1025 * megabyte, "Free"), "1 GB (Free)");
    EXPECT_EQ(SettingsPage::DiskSizeText(megabyte / 2, "Used"), "0 MB (Used)");
    EXPECT_EQ(SettingsPage::DiskSizeText(megabyte + megabyte / 2, "Used"), "2 MB (Used)");
    EXPECT_EQ(SettingsPage::DiskSizeText(2560 * megabyte, "Total"), "2 GB (Total)");
    EXPECT_EQ(SettingsPage::DiskSizeText(3584 * megabyte, "Total"), "4 GB (Total)");
}

// The toasts of the log upload, which it shows from the pool.
class ToastRecorder final : public UiServices {
public:
    void ShowToast(const std::string&, const std::string& text) override {
        // A toast can arrive on another thread than the test's, so both access paths take the
        // lock. The first argument is not recorded.
        std::lock_guard lock(mutex_);
        texts_.push_back(text);
    }
    void StartCursorVisibilityTimer() override {}
    AppDimension ScreenPixelSize() const override { return {}; }
    // Returns a copy made under the lock, so the caller can compare it while further toasts
    // arrive.
    std::vector<std::string> Texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

// A device with network and a customer, a fake system root, and a page widget to open the flyout on.
class SettingsPageTest : public testing::ViewsTest {
protected:
    // Writes the system files before any flyout reads them. The cgroup line names the group
    // lumora.slice, and its memory.max lies under the same name in sys/fs/cgroup.
    SettingsPageTest() {
        WriteFile("sys/class/dmi/id/sys_vendor", "Acme Devices Ltd\n");
        WriteFile("sys/class/dmi/id/product_name", "SignBox 3000\n");
        WriteFile("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
        WriteFile("proc/self/status", "Name:\tlumora\nVmRSS:\t  262144 kB\n");
        WriteFile("proc/meminfo", "MemTotal:       8388608 kB\nMemFree:  1 kB\n");
        WriteFile("proc/self/cgroup", "0::/lumora.slice\n");
        WriteFile("sys/fs/cgroup/lumora.slice/memory.max", "1073741824\n");
        SettingsPage::SetSystemRoot(root.Path());
        page.resize(1280, 720);
    }
    // The root is shared by the whole process, so it goes back to the real one for later tests.
    ~SettingsPageTest() override { SettingsPage::SetSystemRoot("/"); }

    void WriteFile(const std::string& relative, const std::string& text) {
        const auto file = root.Path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // Runs the work already queued, shows the page, opens the flyout and runs the work that the
    // opening queued. The flyout belongs to the page's widget tree; the caller must not delete it.
    SettingsPage* Open(std::shared_ptr<SettingsViewModel> viewModel) {
        dispatcher.RunUntilIdle();
        page.show();
        SettingsPage* flyout = SettingsPage::ShowSettingFlyout(std::move(viewModel), page);
        dispatcher.RunUntilIdle();
        return flyout;
    }

    static std::string TextOf(const SettingsPage& flyout, const char* name) {
        const auto* label = flyout.findChild<QLabel*>(name);
        // A missing label gets a text of its own, so that it cannot pass for an empty one.
        return label == nullptr ? "(missing)" : label->text().toStdString();
    }

    // Sends press and release at the same point straight to the widget, so both are handled before
    // the call returns and no window system is needed.
    static void Click(QWidget* widget, Qt::MouseButton button, QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }

    // Null while no flyout is open; searches the page's descendants.
    static SettingsPage* FlyoutOn(const QWidget& page) { return page.findChild<SettingsPage*>(); }

    // A main page with its own settings view model and flyout, as the player makes it.
    static std::unique_ptr<MainPage> NewMainPage() {
        // The factories are needed only while the page is constructed. They are removed before it
        // is returned, so they do not leak into other tests.
        IPageViewModel::InstallFactory([] { return SettingsViewModel::Create(); });
        MainPage::InstallPageSettings(&PageSettings::ForPage);
        auto mainPage = std::make_unique<MainPage>();
        MainPage::InstallPageSettings(nullptr);
        IPageViewModel::InstallFactory(nullptr);
        mainPage->resize(1280, 720);
        return mainPage;
    }

    // Declared before page because a QWidget needs a running QApplication; members are destroyed
    // in reverse order, so the widget also goes first.
    testing::TestApplication application;
    testing::TempFolder root;
    QWidget page;
};

TEST_F(SettingsPageTest, ARightTapOnTheMainPageOpensTheFlyoutOverIt) {
    const std::unique_ptr<MainPage> page = NewMainPage();
    MainPage& mainPage = *page;
    Click(&mainPage, Qt::LeftButton, {100, 100});
    EXPECT_EQ(FlyoutOn(mainPage), nullptr) << "a tap is no right tap";
    Click(&mainPage, Qt::RightButton, {100, 100});
    ASSERT_NE(FlyoutOn(mainPage), nullptr);
    // The flyout covers the whole page, not just its panel, which is how it can notice a press
    // beside the panel.
    EXPECT_EQ(FlyoutOn(mainPage)->geometry(), mainPage.rect());
}

TEST_F(SettingsPageTest, OnTheMainPageALeftSwipeOpensTheFlyoutAndALongDownwardSwipeEndsThePlayer) {
    int exitRequests = 0;
    app.SetExitRequest([&exitRequests] { ++exitRequests; });
    const std::unique_ptr<MainPage> page = NewMainPage();
    MainPage& mainPage = *page;
    // Each event is sent before the next is made: events of one device share its point.
    const auto swipe = [&mainPage](QPointF from, QPointF to) {
        QMouseEvent press(QEvent::MouseButtonPress, from, mainPage.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&mainPage, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, to, mainPage.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&mainPage, &release);
    };
    // 150 px straight down is too short to end the player and is no left swipe either.
    swipe({600, 300}, {600, 450});
    EXPECT_EQ(FlyoutOn(mainPage), nullptr);
    EXPECT_EQ(exitRequests, 0);
    // 200 px to the left counts as a left swipe despite the 40 px of downward drift.
    swipe({600, 300}, {400, 340});
    EXPECT_NE(FlyoutOn(mainPage), nullptr);
    // 250 px down with 10 px of drift ends the player. The events go directly to the main page, so
    // the flyout now lying over it does not catch them.
    swipe({600, 100}, {610, 350});
    EXPECT_EQ(exitRequests, 1);
}

TEST_F(SettingsPageTest, ClosingTheFlyoutOnADeviceStillToOnboardStartsItsRegistration) {
    // With 100 polls to go the device stays unaccepted, so the loop is still at its start when the
    // statuses are checked.
    device.RequireAcceptance({.afterPolls = 100, .afterDelay = std::nullopt});
    const auto viewModel = NewViewModel();
    SettingsPage* flyout = Open(viewModel);
    // Opening the flyout alone must not start the registration; the first status text appears only
    // after the close.
    EXPECT_TRUE(StatusHistory().empty());
    flyout->CloseFlyout();
    dispatcher.RunUntilIdle();
    ASSERT_FALSE(StatusHistory().empty());
    EXPECT_EQ(StatusHistory().front(), "Connecting to server...");
    EXPECT_TRUE(viewModel->OnboardingStarted);
}

TEST_F(SettingsPageTest, TheOnboardingPageShowsTheFlyoutWhenItFirstLoadsWithAServerAddress) {
    OnBoardingPage onboarding;
    onboarding.resize(1280, 720);
    // Showing the page is what triggers its loading; the server address comes from the fixture's
    // device.
    onboarding.show();
    dispatcher.RunUntilIdle();
    SettingsPage* flyout = FlyoutOn(onboarding);
    ASSERT_NE(flyout, nullptr);
    EXPECT_TRUE(flyout->IsLoaded());
}

TEST_F(SettingsPageTest, TheFlyoutShowsTheDeviceFactsOfTheSystem) {
    SettingsPage* flyout = Open(NewViewModel());
    // The board name is the first word of the vendor, while the manufacturer is the whole vendor
    // line. Brand and model both come from the product name.
    EXPECT_EQ(TextOf(*flyout, "txtBoardName"), "Acme");
    EXPECT_EQ(TextOf(*flyout, "txtBrandName"), "SignBox 3000");
    EXPECT_EQ(TextOf(*flyout, "txtModelName"), "SignBox 3000");
    EXPECT_EQ(TextOf(*flyout, "txtDeviceManufacturer"), "Acme Devices Ltd");
    // The bracketed code name of the release is left out of the name shown.
    EXPECT_EQ(TextOf(*flyout, "txtOSName"), "Debian GNU/Linux 12");
    EXPECT_EQ(TextOf(*flyout, "txtOSVersion"), "12");
    // 262144 kB / 1024 = 256 MB.
    EXPECT_EQ(TextOf(*flyout, "txtUsedRAM"), "256 MB  (Memory Usage)");
    // 1073741824 bytes are 1024 MB: the limit of the process's group is shown, not the 8192 MB of
    // the machine.
    EXPECT_EQ(TextOf(*flyout, "txtAvailableRAM"), "1024 MB  (Usage Limit)");
    EXPECT_EQ(TextOf(*flyout, "txtNetworConnectionStatus"), "Connected.");
    EXPECT_EQ(TextOf(*flyout, "txtNetworkType"), "Ethernet");
    // The size depends on the machine running the test, so only the suffix is checked.
    EXPECT_NE(TextOf(*flyout, "txtFreeDiskStorage").find(" (Free)"), std::string::npos);
    EXPECT_NE(TextOf(*flyout, "txtAppVersion"), "");
    EXPECT_EQ(flyout->HeaderIcon(), SettingsPage::kNetworkAvailableImage);
    EXPECT_EQ(flyout->TabButtons().front()->property("fill").toString(), SettingsPage::kSelectedTabColor);
}

TEST_F(SettingsPageTest, MissingFirmwareFactsShowNAAndTheMemoryLimitIsTheMachinesWithoutAGroupLimit) {
    // Removes the firmware files and the group's memory limit together, as both lie under sys. The
    // limit then falls back to MemTotal, 8388608 kB / 1024 = 8192 MB.
    std::filesystem::remove_all(root.Path() / "sys");
    SetNetwork(false);
    SettingsPage* flyout = Open(NewViewModel());
    for (const char* name : {"txtBoardName", "txtBrandName", "txtModelName", "txtDeviceManufacturer", "txtNetworkType"})
        EXPECT_EQ(TextOf(*flyout, name), "NA") << name;
    EXPECT_EQ(TextOf(*flyout, "txtAvailableRAM"), "8192 MB  (Usage Limit)");
    EXPECT_EQ(TextOf(*flyout, "txtNetworConnectionStatus"), "Disconnected.");
    EXPECT_EQ(flyout->HeaderIcon(), SettingsPage::kNetworkImage);
}

TEST_F(SettingsPageTest, TheSettingsListShowsTheViewModelsRowsThroughTheConverters) {
    SettingsHelper::AddSetting(C::SETTING_PROOF_OF_PLAY_SCREENSHOT_KEY, true, false);
    SettingsHelper::AddSetting(C::SETTING_PANEL_ON_TIME_KEY, std::string("9:00:00"), false);
    // A timeout of -1 is shown as an empty box, not as a number.
    SettingsHelper::AddSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_NOACTION_TIMEOUT_INSECONDS_KEY, std::int32_t{-1}, false);
    const auto viewModel = NewViewModel();
    SettingsPage* flyout = Open(viewModel);
    const auto valueOf = [flyout](const char* key) {
        auto* box = SettingsPage::FindControlByTag<QLineEdit>(flyout, key);
        return box == nullptr ? std::string("(missing)") : box->text().toStdString();
    };
    EXPECT_EQ(valueOf("proofOfPlaySnapshot"), "ON");
    EXPECT_EQ(valueOf("panelOnTime"), "09:00:00");
    EXPECT_EQ(valueOf("touchTimeoutInSeconds"), "");
    auto* customerCode = SettingsPage::FindControlByTag<QLineEdit>(flyout, C::SETTING_CUSTOMER_CODE);
    ASSERT_NE(customerCode, nullptr);
    // The customer code has the focus as soon as the flyout opens, ready for typing.
    EXPECT_EQ(page.focusWidget(), customerCode);

    // The message is set after the rows were built, so this checks that an open row follows its
    // setting.
    for (const auto& row : viewModel->ListOfSettings()) {
        if (row->SettingName() == C::SETTING_LOCAL_SERVER_IP_KEY) row->SetErrorMessage("Invalid IP");
    }
    auto* localServer = SettingsPage::FindControlByTag<QLineEdit>(flyout, C::SETTING_LOCAL_SERVER_IP_KEY);
    ASSERT_NE(localServer, nullptr);
    const auto labels = localServer->parentWidget()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        // isHidden asks for the label's own flag; isVisible would also be false whenever the tab
        // around it is not showing.
        return label->text() == "Invalid IP" && !label->isHidden();
    }));
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) { return label->text() == "Local Server Ip"; }));
}

TEST_F(SettingsPageTest, OnlyTheThirdTabRefreshesTheServerStatus) {
    // An address where no server is expected to answer, so the local status becomes a definite
    // "Disconnected.".
    SettingsHelper::AddSetting(C::SETTING_LOCAL_SERVER_IP_KEY, std::string("127.0.0.1:1"), true);
    SettingsPage* flyout = Open(NewViewModel());
    // Opening the flyout may already have asked the server, so the counts are compared with this
    // one and not with zero.
    const std::size_t before = server.RequestsTo("/api-version").size();
    flyout->TabButtons()[1]->click();
    dispatcher.RunUntilIdle();
    EXPECT_EQ(server.RequestsTo("/api-version").size(), before);
    EXPECT_EQ(flyout->Title(), "Settings");
    EXPECT_EQ(flyout->TabButtons()[1]->property("fill").toString(), SettingsPage::kSelectedTabColor);
    EXPECT_EQ(flyout->TabButtons()[0]->property("fill").toString(), SettingsPage::kTabColor);

    flyout->TabButtons()[2]->click();
    dispatcher.RunUntilIdle();
    EXPECT_EQ(flyout->Title(), "Network");
    EXPECT_EQ(TextOf(*flyout, "txtLocalStatus"), "Disconnected.");
    EXPECT_EQ(TextOf(*flyout, "txtCMSStatus"), "Connected.");
    EXPECT_GT(server.RequestsTo("/api-version").size(), before);
    EXPECT_EQ(flyout->findChild<QLabel*>("txtCMSStatus")->styleSheet(), "color: #00D751;");

    // Without an address there is nothing to test, hence NA and not "Disconnected.". Leaving the
    // third tab and selecting it again brings the refresh.
    SettingsHelper::RemoveSetting(C::SETTING_LOCAL_SERVER_IP_KEY, true);
    flyout->TabButtons()[0]->click();
    flyout->TabButtons()[2]->click();
    dispatcher.RunUntilIdle();
    EXPECT_EQ(TextOf(*flyout, "txtLocalStatus"), "NA");
}

TEST_F(SettingsPageTest, ANetworkChangeRefreshesTheNetworkFactsAndTheServerStatus) {
    SettingsPage* flyout = Open(NewViewModel());
    SetNetwork(false);
    // The test raises the event itself after changing the network state.
    NetworkUtility::NetworkStatusChanged().Invoke();
    dispatcher.RunUntilIdle();
    EXPECT_EQ(TextOf(*flyout, "txtNetworConnectionStatus"), "Disconnected.");
    EXPECT_EQ(TextOf(*flyout, "txtLocalStatus"), "NA");
    EXPECT_EQ(TextOf(*flyout, "txtCMSStatus"), "Disconnected.");
    SetNetwork(true);
    // Two events in a row start refreshes before the first has run; the texts must still end up
    // right.
    NetworkUtility::NetworkStatusChanged().Invoke();
    NetworkUtility::NetworkStatusChanged().Invoke();
    dispatcher.RunUntilIdle();
    EXPECT_EQ(TextOf(*flyout, "txtNetworConnectionStatus"), "Connected.");
    EXPECT_EQ(TextOf(*flyout, "txtCMSStatus"), "Connected.");
}

TEST_F(SettingsPageTest, SwitchesVolumeAndMuteAreStoredAsTheyChange) {
    // The switches are stored as the texts "True" and "False", not as booleans; a switch without a
    // stored value starts off.
    SettingsHelper::SaveLocalStorageValue(C::SETTING_ALLOWED_PUSH_TO_VISIBLE, std::string("True"));
    SettingsViewModel::SetVolumeLevel(0.4);
    SettingsPage* flyout = Open(NewViewModel());
    auto* pushDisplay = flyout->findChild<QCheckBox*>("btnPushDisplay");
    auto* fullSync = flyout->findChild<QCheckBox*>("btnFullSyncAlways");
    auto* slider = flyout->findChild<QSlider*>("volumeSlider");
    EXPECT_TRUE(pushDisplay->isChecked());
    EXPECT_FALSE(fullSync->isChecked());
    // The slider has ten steps for the range up to 1: 0.4 stands at 4, and 7 is stored as 0.7.
    EXPECT_EQ(slider->value(), 4);

    fullSync->click();
    pushDisplay->click();
    EXPECT_EQ(FlatText(C::SETTING_ALLOWED_FULL_SYNC_ALWAYS), "True");
    EXPECT_EQ(FlatText(C::SETTING_ALLOWED_PUSH_TO_VISIBLE), "False");

    int volumeChanges = 0;
    // The event outlives this test while the handler refers to a local counter, so it is removed
    // as soon as it has counted.
    const auto counting = DeviceSound::VolumeChange().Add([&volumeChanges] { ++volumeChanges; });
    slider->setValue(7);
    dispatcher.RunUntilIdle();
    DeviceSound::VolumeChange().Remove(counting);
    EXPECT_DOUBLE_EQ(SettingsViewModel::VolumeLevel(), 0.7);
    // Exactly one event per move: the slider's own update must not set the volume a second time.
    EXPECT_EQ(volumeChanges, 1);
    // A change made elsewhere moves the slider as well, so the binding works in both directions;
    // the mute symbol is checked the same way below.
    SettingsViewModel::SetVolumeLevel(0.2);
    dispatcher.RunUntilIdle();
    EXPECT_EQ(slider->value(), 2);

    EXPECT_FALSE(flyout->ShowsMuteSymbol());
    flyout->findChild<QToolButton*>("btnVolume")->click();
    dispatcher.RunUntilIdle();
    EXPECT_TRUE(SettingsViewModel::IsMuted());
    EXPECT_TRUE(flyout->ShowsMuteSymbol());
    SettingsViewModel::SetIsMuted(false);
    dispatcher.RunUntilIdle();
    EXPECT_FALSE(flyout->ShowsMuteSymbol());
}

TEST_F(SettingsPageTest, TheSystemSettingsButtonStartsTheConfiguredCommandWithItsArguments) {
    testing::TempFolder scripts;
    const auto recorder = scripts.Path() / "record-argv";
    const auto recorded = scripts.Path() / "argv.txt";
    // The script writes its arguments, one per line, to a .part file and then renames it. The wait
    // below therefore cannot see a file that is only half written.
    std::ofstream(recorder) << "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"" +
                                   recorded.string() + ".part\"\nmv \"" + recorded.string() + ".part\" \"" +
                                   recorded.string() + "\"\n";
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    // The quoted words must arrive as one argument without their quotes, and $HOME;x must arrive
    // literally: the command line is split into arguments but not run through a shell.
    UseFreshDevice({{SettingsPage::kOsSettingsCommandKey, recorder.string() + " --panel \"display settings\" $HOME;x"}});
    SettingsPage* flyout = Open(NewViewModel());

    // With a sender other than the button the handler finishes at once, without anything to wait
    // for.
    platform::Task<void> none = flyout->AppBarOsSettingButton_Tapped(flyout->findChild<QLabel*>("txtOSName"));
    EXPECT_TRUE(none.IsCompleted());
    flyout->findChild<QToolButton*>("btnOsSettings")->click();
    // The command is a separate process, so this waits in real time; the dispatcher's virtual
    // clock has no influence on it. After 10 s the missing file leaves the list empty and the
    // comparison fails.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(recorded) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    std::ifstream lines(recorded);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(lines, line);) arguments.push_back(line);
    EXPECT_EQ(arguments, (std::vector<std::string>{"--panel", "display settings", "$HOME;x"}));
}

TEST_F(SettingsPageTest, WithoutACommandTheSystemSettingsButtonOnlyLogsAndTheLogButtonUploads) {
    const auto toasts = std::make_shared<ToastRecorder>();
    // Installed before the click so that the upload's toast lands in the recorder, and removed
    // again before the check.
    UiServices::Install(toasts);
    SettingsPage* flyout = Open(NewViewModel());
    flyout->findChild<QToolButton*>("btnOsSettings")->click();
    // Log entries are written in the background, so the queue must be empty before the entry is
    // looked for.
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(Logged("no \"OS_SETTINGS_COMMAND\" is configured"));
    flyout->findChild<QToolButton*>("btnLogUpload")->click();
    dispatcher.RunUntilIdle();
    UiServices::Install(nullptr);
    // The device has no token yet, so the upload ends with this one toast.
    EXPECT_EQ(toasts->Texts(), std::vector<std::string>{"App not authenticated yet."});
}

TEST_F(SettingsPageTest, APressBesideThePanelClosesTheFlyoutAndAPressOnItDoesNot) {
    SettingsPage* flyout = Open(NewViewModel());
    // Turns null when the flyout is destroyed, whereas the plain pointer would dangle.
    const QPointer<SettingsPage> alive(flyout);
    // On the 1280 px wide page the panel lies at the right edge: x = 1200 is on it and x = 100 is
    // beside it.
    Click(flyout, Qt::LeftButton, {1200, 300});
    EXPECT_TRUE(flyout->isVisible());
    Click(flyout, Qt::LeftButton, {100, 300});
    // The closed flyout is deleted through a deferred event, which Qt does not deliver by itself
    // while no event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(SettingsPageTest, TheImportControlsFollowTheViewModel) {
    const auto viewModel = NewViewModel();
    SettingsPage* flyout = Open(viewModel);
    auto* copy = flyout->findChild<QWidget*>("btnCopy");
    auto* password = flyout->findChild<QWidget*>("pnlPassword");
    EXPECT_TRUE(copy->isHidden());
    EXPECT_TRUE(password->isHidden());
    // No dispatcher run is needed here: the controls react inside the setters.
    viewModel->SetCopyButtonVisibility(true);
    viewModel->SetUserPasswordVisibility(true);
    viewModel->SetCopyStatus("Processing...");
    EXPECT_FALSE(copy->isHidden());
    EXPECT_FALSE(password->isHidden());
    EXPECT_EQ(TextOf(*flyout, "txtCopyStatus"), "Processing...");
    flyout->findChild<QLineEdit*>("txtPassword")->setText("0123456789abcdef");
    QLineEdit* box = flyout->findChild<QLineEdit*>("txtPassword");
    // The earlier text is cleared first, so the view model must end up with the inserted text
    // alone.
    box->clear();
    box->insert("secret");
    EXPECT_EQ(viewModel->DecryptionPassword(), "secret");
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsPageTest, TheOnboardingPageOpensTheFlyoutOnARightTapOnlyWithAServerAddress) {
    OnBoardingPage onboarding;
    onboarding.resize(1280, 720);
    // The page is never shown in this test, so the flyout of its first load does not get in the
    // way. Without an address the tap does nothing; once one is stored the same page opens the
    // flyout, so the address is looked up at each tap.
    SettingsHelper::RemoveLocalStorageKey(C::API_BASE_URL);
    onboarding.OnRightTapped();
    EXPECT_EQ(FlyoutOn(onboarding), nullptr);
    SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, server.BaseUrl());
    Click(&onboarding, Qt::RightButton, {50, 50});
    EXPECT_NE(FlyoutOn(onboarding), nullptr);
}

}  // namespace
}  // namespace lumora
