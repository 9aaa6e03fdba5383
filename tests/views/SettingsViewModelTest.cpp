/*
 * Drives the settings view model as a settings screen would and checks what that leaves behind:
 * row state, stored settings, raised events and the reports a fake server received. A test puts
 * settings or server answers in place, starts a command and, where the work is asynchronous, pumps
 * the manual dispatcher until it is idle. Settings, events and sound are reached through static
 * calls, so table tests reset stored values before a case and handlers are taken off again at the
 * end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/DeviceSound.h"
#include "fakecms/DeviceEndpoints.h"
#include "foundation/LumEventListner.h"
#include "foundation/SettingsHelper.h"
#include "views/ViewsFixture.h"

namespace lumora {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Row = SettingsViewModel::SettingRow;

// The two counters show whether an update was announced, which the stored values alone can't tell.
class SettingsViewModelTest : public testing::ViewsTest {
protected:
    SettingsViewModelTest() {
        subscriptions.push_back(
            LumEventListner::LocalServerIPChanged().Add([this] { ++localServerChanges; }));
        subscriptions.push_back(
            LumEventListner::OnboardingCustomerChanged().Add([this] { ++customerChanges; }));
    }
    // The indexes follow the push_back order in the constructor: 0 is the server address, 1 the
    // customer. The handlers capture this, and removing them here comes before the base destructor
    // pumps the dispatcher, so work finishing then can't reach destroyed counters.
    ~SettingsViewModelTest() override {
        LumEventListner::LocalServerIPChanged().Remove(subscriptions[0]);
        LumEventListner::OnboardingCustomerChanged().Remove(subscriptions[1]);
    }

    // Searches the list as it is at the time of the call. A missing name records a failure without
    // stopping the test, and the blank row returned lets callers dereference the result.
    Row FindRow(const std::string& name) {
        for (const auto& row : viewModel->ListOfSettings())
            if (row->SettingName() == name) return row;
        ADD_FAILURE() << "no row " << name;
        return std::make_shared<SettingModel>();
    }

    std::vector<std::string> RowNames() {
        std::vector<std::string> names;
        for (const auto& row : viewModel->ListOfSettings()) names.push_back(row->SettingName());
        return names;
    }

    // Types the value into the row shown now and presses Update.
    Row Update(const std::string& name, const std::string& value) {
        // The row is fetched before the command runs, so the caller gets the edited object back;
        // to see what the list shows afterwards, call FindRow again.
        Row row = FindRow(name);
        row->SetSettingValue(value);
        platform::Task<void> update = viewModel->SettingUpdateCommandClick(row);
        // The dispatcher is manual, so queued steps of the task run only here. A task still
        // unfinished when the queue is empty fails the test.
        dispatcher.RunUntilIdle();
        EXPECT_TRUE(update.IsCompleted());
        return row;
    }

    // Reads with the flag true, under which the address and the customer code are stored; the
    // customer id and the configuration values are read with false.
    static std::string Editable(const std::string& key) {
        return platform::ToText(SettingsHelper::ReadSetting(key, true));
    }

    std::vector<EventSubscription> subscriptions;
    int localServerChanges = 0;
    int customerChanges = 0;
    // Initialised after the base constructor and before this constructor's body, so the view model
    // starts on a device that already has customer 7.
    std::shared_ptr<SettingsViewModel> viewModel = NewViewModel();
};

TEST_F(SettingsViewModelTest, ANewDeviceShowsTheTwoEditableRowsWithTheCustomerCodeReadyForInput) {
    // The old context is destroyed before the next one is built. UseFreshDevice isn't used because
    // it would store an identifier, and the device here must have no settings at all.
    context.reset();
    context = std::make_unique<testing::TestAppContext>();
    viewModel = NewViewModel();

    EXPECT_THAT(RowNames(), ElementsAre("1localServerIP", "2customerCode"));
    const Row address = FindRow("1localServerIP");
    EXPECT_EQ(address->SettingValue(), "");
    EXPECT_TRUE(address->IsSettingEditable());
    EXPECT_FALSE(address->IsEnabled());
    EXPECT_FALSE(address->IsUpdateVisible());
    const Row code = FindRow("2customerCode");
    // The flags work as opposites: IsSettingEditable marks a resting row whose edit can be
    // started, while IsEnabled and IsUpdateVisible mark one taking input. With no customer stored,
    // the code row starts in the input state.
    EXPECT_FALSE(code->IsSettingEditable());
    EXPECT_TRUE(code->IsEnabled());
    EXPECT_TRUE(code->IsUpdateVisible());
    EXPECT_EQ(code->ErrorMessage(), "");
    EXPECT_EQ(viewModel->NetworkStatus(), "Connected.");
}

TEST_F(SettingsViewModelTest, TheListHoldsTheEditableRowsThenTheConfigurationInKeyOrder) {
    Config config = fakecms::DeviceEndpoints::SampleConfig();
    // Leaves one optional value out, to see how an absent number is stored and shown.
    config.touchScreenWebViewNoActionTimeoutInSeconds.reset();
    LumDeviceConfigurations configurations;
    // The inner braces make one default element, which front() on the next line needs.
    configurations.result = std::vector<DeviceConfigResult>{{}};
    configurations.result->front().config = config;

    platform::Task<void> update = viewModel->UpdateDeviceConfig(configurations);
    dispatcher.RunUntilIdle();

    EXPECT_THAT(RowNames(),
                ElementsAreArray({"1localServerIP", "2customerCode", "3CustomerId", "4DeviceIdentifier",
                                  "contentPlaybackSyncInterval", "dataCollectionIntervalTime", "displayLogIntervalTime",
                                  "errorUpdateIntervalTime", "logUpdateIntervalTime", "logUploadStartTime",
                                  "panelOffTime", "panelOnTime", "panelStatusIntervalTime", "planogramSyncStartTime",
                                  "proofOfPlaySnapshot", "scheduleSyncOffTime", "scheduleSyncOnTime",
                                  "screenCaptureIntervalTime", "snapshotsUpdateIntervalTime", "touchTimeoutInSeconds",
                                  "touchUrl", "weekOffs"}));
    // The absent timeout is stored as -1, but its row shows an empty text instead of that number.
    EXPECT_EQ(platform::ToInt32(SettingsHelper::ReadSetting("touchTimeoutInSeconds", false)), -1);
    EXPECT_EQ(FindRow("touchTimeoutInSeconds")->SettingValue(), "");
    EXPECT_EQ(FindRow("3CustomerId")->SettingValue(), "7");
    EXPECT_EQ(FindRow("panelOnTime")->SettingValue(), "07:00:00");
    const Row code = FindRow("2customerCode");
    EXPECT_TRUE(code->IsSettingEditable()) << "a device with a customer shows its code read-only";
    EXPECT_FALSE(code->IsEnabled());
    // Configuration rows have both flags false: they take no input and offer no edit either.
    for (const char* name : {"3CustomerId", "panelOnTime"}) {
        EXPECT_FALSE(FindRow(name)->IsSettingEditable()) << name;
        EXPECT_FALSE(FindRow(name)->IsEnabled()) << name;
    }
}

TEST_F(SettingsViewModelTest, EditTrimsTheValueAndCancelRestoresTheStoredOne) {
    SettingsHelper::AddSetting("1localServerIP", std::string("10.0.0.5"), true);
    Row row = FindRow("1localServerIP");
    row->SetSettingValue("  10.0.0.9 ");
    std::vector<std::string> changes;
    // Subscribed after the value was typed, so only the changes made by the edit command are
    // recorded, in the order they are raised.
    row->PropertyChanged.Add([&changes](NotificationBase&, const std::string& name) { changes.push_back(name); });

    viewModel->SettingEditCommand().Execute(row);
    EXPECT_EQ(row->SettingValue(), "10.0.0.9");
    EXPECT_THAT(changes, ElementsAre("SettingValue", "IsEnabled", "IsUpdateVisible", "IsSettingEditable"));
    EXPECT_TRUE(row->IsEnabled());
    EXPECT_TRUE(row->IsUpdateVisible());
    EXPECT_FALSE(row->IsSettingEditable());

    row->SetErrorMessage("Invalid IP format.");
    viewModel->SettingCancelCommand().Execute(row);
    EXPECT_EQ(row->SettingValue(), "10.0.0.5");
    EXPECT_FALSE(row->IsEnabled());
    EXPECT_FALSE(row->IsUpdateVisible());
    EXPECT_TRUE(row->IsSettingEditable());
    EXPECT_EQ(row->ErrorMessage(), "");
    // The accessor hands out the same command object on repeated calls, not a new one.
    EXPECT_EQ(&viewModel->SettingEditCommand(), &viewModel->SettingEditCommand());
}

// Without network nothing leaves the device: an accepted address is stored and left for a later report.
TEST_F(SettingsViewModelTest, LocalServerAddressesAreCheckedForFourDottedNumbersAndAnOptionalPort) {
    SetNetwork(false);
    const struct {
        const char* typed;
        const char* stored;
        bool accepted;
    } cases[] = {
        {"10.0.0.5", "10.0.0.5", true},
        {"10.0.0.5:80", "10.0.0.5:80", true},
        {" 192.168.1.20:8080 ", "192.168.1.20:8080", true},
        {"999.999.999.999", "999.999.999.999", true},
        {"1.2.3.4:12345", "1.2.3.4:12345", true},
        {"", "", true},
        {"10.0.0", nullptr, false},
        {"10.0.0.5:123456", nullptr, false},
        {"10.0.0.5:65535", "10.0.0.5:65535", true},
        {"10.0.0.5:65536", nullptr, false},
        {"10.0.0.5:99999", nullptr, false},
        {"10.0.0.5:", nullptr, false},
        {"1234.0.0.5", nullptr, false},
        {"local-server", nullptr, false},
        {"10.0.0.5/api", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts from an address that no case types, so an accepted one is always a change. The
        // unreported key is removed because an earlier accepted case leaves it set.
        SettingsHelper::AddSetting("1localServerIP", std::string("10.9.9.9"), true);
        SettingsHelper::RemoveLocalStorageKey("LocalServerIPUnreported");
        // The counter keeps growing over the loop, so each case compares with its own starting
        // value.
        const int changesBefore = localServerChanges;

        const Row row = Update("1localServerIP", c.typed);

        if (c.accepted) {
            EXPECT_EQ(Editable("1localServerIP"), c.stored);
            EXPECT_EQ(FindRow("1localServerIP")->ErrorMessage(), "");
            EXPECT_EQ(localServerChanges, changesBefore + 1);
            EXPECT_EQ(FlatText("IsAddDeviceServerPending"), "True");
            EXPECT_EQ(FlatText("LocalServerIPUnreported"), c.stored);
        } else {
            // The message is read from the edited row; the stored address, the counter and the
            // unreported key must all be untouched. The pending flag isn't checked, since it isn't
            // reset between cases.
            EXPECT_EQ(row->ErrorMessage(), "Invalid IP format.");
            EXPECT_EQ(Editable("1localServerIP"), "10.9.9.9");
            EXPECT_EQ(localServerChanges, changesBefore);
            EXPECT_EQ(FlatText("LocalServerIPUnreported"), "");
        }
    }
    EXPECT_EQ(customerChanges, 0);
}

TEST_F(SettingsViewModelTest, ANewLocalServerIsReportedOnceAndTheSameAddressAgainRaisesNothing) {
    // A server device id and a token equal to the server's current one are in place, so the
    // address can be reported during the update instead of staying pending.
    StoreServerDeviceId(101);
    server.SetCurrentToken("token-a");
    SettingsHelper::SaveLocalStorageValue("SeverDeviceAuthToken", std::string("token-a"));

    Update("1localServerIP", server.HostAndPort());
    EXPECT_EQ(localServerChanges, 1);
    EXPECT_THAT(device.LocalServers(), ElementsAre(server.HostAndPort()));
    EXPECT_EQ(FlatText("IsAddDeviceServerPending"), "");

    // The address equals the stored one, so the event count stays at 1 and the server gets no
    // second report.
    Update("1localServerIP", server.HostAndPort());
    EXPECT_EQ(localServerChanges, 1);
    EXPECT_EQ(device.LocalServers().size(), 1u);

    // Clearing differs from the stored address, so it counts as a change and is reported as empty
    // text.
    Update("1localServerIP", "");
    EXPECT_EQ(localServerChanges, 2);
    EXPECT_THAT(device.LocalServers(), ElementsAre(server.HostAndPort(), ""));
    EXPECT_EQ(Editable("1localServerIP"), "");
}

TEST_F(SettingsViewModelTest, CustomerCodesAreResolvedByTheServer) {
    device.AddCustomerCode("LUMDEMO", 7);
    device.AddCustomerCode("OTHER", 42);
    const struct {
        const char* name;
        const char* typed;
        bool serverAway;
        const char* error;
        const char* stored;
        std::int32_t customerAfter;
        // Failures keep the code BEFORE and customer 7. " LUMDEMO " is trimmed and resolves to 7,
        // the customer already stored, so the code is saved without an event; OTHER resolves to 42
        // and raises one.
        int customerChangesAfter;
    } cases[] = {
        {"unknown code", "NOSUCH", false, "Could not validate customer code.", "BEFORE", 7, 0},
        {"server away", "OTHER", true, "Server not connected, please try again.", "BEFORE", 7, 0},
        {"the stored customer", " LUMDEMO ", false, "", "LUMDEMO", 7, 0},
        {"another customer", "OTHER", false, "", "OTHER", 42, 1},
        {"empty code", "", false, "", "", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores customer 7 and the old code, because a successful case changes both.
        StoreCustomer(7);
        SettingsHelper::AddSetting("2customerCode", std::string("BEFORE"), true);
        customerChanges = 0;
        server.SetAway(c.serverAway);

        Update("2customerCode", c.typed);

        server.SetAway(false);
        EXPECT_EQ(FindRow("2customerCode")->ErrorMessage(), c.error);
        EXPECT_EQ(platform::ToInt32(SettingsHelper::ReadSetting("3CustomerId", false)), c.customerAfter);
        EXPECT_EQ(customerChanges, c.customerChangesAfter);
        EXPECT_EQ(Editable("2customerCode"), c.stored);
    }
    // Relies on the empty code being the last case. The number read in the loop is 0 for a missing
    // value too, so this checks that the setting itself is gone.
    EXPECT_FALSE(SettingsHelper::ReadSetting("3CustomerId", false)) << "an empty code leaves no customer";
}

TEST_F(SettingsViewModelTest, ANewCustomerForADeviceWithoutTokenForgetsItsServerDeviceId) {
    device.AddCustomerCode("OTHER", 42);
    StoreServerDeviceId(101);
    // The name carries the same id, 101, so both entries have to disappear together. No token is
    // stored in this test, which is the condition for that.
    SettingsHelper::AddSetting("5DeviceIdentifierSeverGeneratedWithDeviceName", std::string("Lobby(101)"), false);

    Update("2customerCode", "OTHER");

    EXPECT_EQ(FlatText("5DeviceIdentifierSeverGenerated"), "");
    EXPECT_FALSE(SettingsHelper::ReadSetting("5DeviceIdentifierSeverGeneratedWithDeviceName", false));
    EXPECT_EQ(platform::ToInt32(SettingsHelper::ReadSetting("3CustomerId", false)), 42);
    EXPECT_EQ(viewModel->DeviceRegisterStatus(),
              "Please update all necessary settings if required. Click anywhere to close setting screen and "
              "continue...");
    EXPECT_EQ(customerChanges, 1);
}

TEST_F(SettingsViewModelTest, MuteChangesOnlyWhenDifferentAndVolumeDefaultsToFull) {
    int muteChanges = 0;
    int volumeChanges = 0;
    // The handlers capture local counters by reference, so they must be removed before the test
    // returns. The EXPECT checks carry on after a failure and don't skip the removal.
    const auto muteToken = DeviceSound::MuteChange().Add([&] { ++muteChanges; });
    const auto volumeToken = DeviceSound::VolumeChange().Add([&] { ++volumeChanges; });

    EXPECT_DOUBLE_EQ(SettingsViewModel::VolumeLevel(), 1.0);
    EXPECT_FALSE(SettingsViewModel::IsMuted());
    SettingsViewModel::SetIsMuted(false);
    EXPECT_EQ(muteChanges, 0);
    SettingsViewModel::SetIsMuted(true);
    EXPECT_EQ(muteChanges, 1);
    EXPECT_TRUE(SettingsViewModel::IsMuted());
    SettingsViewModel::SetVolumeLevel(0.25);
    // Setting the same volume twice raises two events, whereas setting an unchanged mute state
    // raises none.
    SettingsViewModel::SetVolumeLevel(0.25);
    EXPECT_EQ(volumeChanges, 2);
    EXPECT_DOUBLE_EQ(SettingsViewModel::VolumeLevel(), 0.25);

    DeviceSound::MuteChange().Remove(muteToken);
    DeviceSound::VolumeChange().Remove(volumeToken);
}

}  // namespace
}  // namespace lumora
