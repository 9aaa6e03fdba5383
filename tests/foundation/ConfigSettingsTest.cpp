/*
 * Checks how a device configuration reply is turned into stored settings. Each test wraps a Config
 * in a reply, saves it through ConfigSettings and reads the result back through SettingsHelper.
 * Values arrive in two places: the non-editable composite, which keeps typed values, and flat
 * local storage, where these tests expect text. The tests cover a full configuration, missing
 * values, the joining of week offs, and replies that must change nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/ConfigSettings.h"
#include "foundation/SettingsHelper.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

// These three build an expected value in the type it is stored with: a missing interval is
// Integer(0), while a missing switch is Flag(false).
OptionalSetting Text(const char* text) { return SettingValue{std::string(text)}; }
OptionalSetting Integer(std::int32_t value) { return SettingValue{value}; }
OptionalSetting Flag(bool value) { return SettingValue{value}; }

// The intervals and times all differ from each other, so a value stored under the wrong key shows
// up. The touch timeout is 0 on purpose, because its default is -1 and a given zero must not be
// mistaken for a missing value. "20:00" has no seconds, to show that the text is kept as it came.
Config FullConfig() {
    Config config;
    config.logUploadStartTime = "01:00:00";
    config.planogramSyncStartTime = "02:00:00";
    config.planogramSyncIntervalInMinutes = 30;
    config.screenCaptureIntervalTime = 5;
    config.errorUpdateIntervalTime = 6;
    config.displayLogIntervalTime = 7;
    config.panelOnTime = "08:00:00";
    config.panelOffTime = "20:00";
    config.businessOnTime = "09:00:00";
    config.businessOffTime = "18:00:00";
    config.logUpdateIntervalTime = 8;
    config.touchScreenWebViewUrl = "https://touch.example/";
    config.touchScreenWebViewNoActionTimeoutInSeconds = 0;
    config.twitterSDKClientKey = "client";
    config.twitterSDKConsumerKey = "consumer";
    config.frequencyOfPanelStatusUpdate = 60;
    config.frequencyOfSnapshotsUpdate = 61;
    config.frequencyOfDataCollectionUpdate = 62;
    config.contentPlaybackSyncInterval = 63;
    config.enableProofOfPlaySnapshots = true;
    config.facebookKeyUpdateTimestamp = "2024-01-01 00:00:00";
    config.weekOffs = std::vector<std::optional<std::string>>{"Sat", "Sun"};
    config.alwaysUseRabbitMqForOnPremise = true;
    config.rabbitMqHost = "mq.example";
    return config;
}

// Passing std::nullopt still gives a result with one element, only without a configuration in it.
// That is a different case from an empty result list.
LumDeviceConfigurations Reply(std::optional<Config> config) {
    LumDeviceConfigurations reply;
    reply.result.emplace().push_back(DeviceConfigResult{json::Json(17), std::move(config)});
    return reply;
}

// GoogleTest creates a new fixture for each test, so every test starts with its own context.
class ConfigSettingsTest : public ::testing::Test {
protected:
    testing::TestAppContext context;
};

TEST_F(ConfigSettingsTest, CopiesEveryKeyIntoTheCompositeAndTheFlatValues) {
    // This key is not part of the configuration. It must still be there afterwards, which shows
    // that saving adds to the composite and does not replace it.
    SettingsHelper::AddSetting("3CustomerId", std::int32_t{4}, false);
    ConfigSettings::SaveConfig(Reply(FullConfig()));

    // Comparing the whole composite also catches keys that should not be there:
    // planogramSyncIntervalInMinutes was given as 30 but is not expected. Several names change on
    // the way, such as businessOnTime, which is stored as scheduleSyncOnTime.
    EXPECT_EQ(SettingsHelper::NonEditableSettings(),
              (SettingComposite{{"3CustomerId", std::int32_t{4}},
                                {"scheduleSyncOnTime", std::string("09:00:00")},
                                {"scheduleSyncOffTime", std::string("18:00:00")},
                                {"logUploadStartTime", std::string("01:00:00")},
                                {"logUpdateIntervalTime", std::int32_t{8}},
                                {"panelOnTime", std::string("08:00:00")},
                                {"panelOffTime", std::string("20:00")},
                                {"displayLogIntervalTime", std::int32_t{7}},
                                {"planogramSyncStartTime", std::string("02:00:00")},
                                {"screenCaptureIntervalTime", std::int32_t{5}},
                                {"errorUpdateIntervalTime", std::int32_t{6}},
                                {"touchUrl", std::string("https://touch.example/")},
                                {"touchTimeoutInSeconds", std::int32_t{0}},
                                {"proofOfPlaySnapshot", true},
                                {"panelStatusIntervalTime", std::int32_t{60}},
                                {"snapshotsUpdateIntervalTime", std::int32_t{61}},
                                {"dataCollectionIntervalTime", std::int32_t{62}},
                                {"contentPlaybackSyncInterval", std::int32_t{63}},
                                {"weekOffs", std::string("Sat,Sun")}}));
    EXPECT_TRUE(SettingsHelper::EditableSettings().empty());
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue("twitterSDKClientKey"), Text("client"));
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue("twitterSDKConsumerKey"), Text("consumer"));
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue("facebookKeyUpdateTimestamp"), Text("2024-01-01 00:00:00"));
    // The flag is kept as the text "True" here, while proofOfPlaySnapshot stays a bool in the
    // composite.
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue("alwaysUseRabbitMqForOnPremise"), Text("True"));
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue("rabbitMqHost"), Text("mq.example"));
}

TEST_F(ConfigSettingsTest, MissingValuesGetTheirDefaultsAndLeaveNoStaleText) {
    // The full configuration goes first, so that the empty one has old values to overwrite. Saving
    // only the empty one could not show that stale values disappear.
    ConfigSettings::SaveConfig(Reply(FullConfig()));
    ConfigSettings::SaveConfig(Reply(Config{}));

    // The defaults depend on the kind of value: times of day are absent, intervals are 0, the
    // touch timeout is -1, and the touch address and week offs are empty texts.
    const struct {
        const char* key;
        OptionalSetting expected;
    } composite[] = {
        {"scheduleSyncOnTime", std::nullopt},
        {"scheduleSyncOffTime", std::nullopt},
        {"logUploadStartTime", std::nullopt},
        {"panelOnTime", std::nullopt},
        {"panelOffTime", std::nullopt},
        {"planogramSyncStartTime", std::nullopt},
        {"logUpdateIntervalTime", Integer(0)},
        {"displayLogIntervalTime", Integer(0)},
        {"screenCaptureIntervalTime", Integer(0)},
        {"errorUpdateIntervalTime", Integer(0)},
        {"touchUrl", Text("")},
        {"touchTimeoutInSeconds", Integer(-1)},
        {"proofOfPlaySnapshot", Flag(false)},
        {"panelStatusIntervalTime", Integer(0)},
        {"snapshotsUpdateIntervalTime", Integer(0)},
        {"dataCollectionIntervalTime", Integer(0)},
        {"contentPlaybackSyncInterval", Integer(0)},
        {"weekOffs", Text("")},
    };
    // Printing the key after the check tells which row failed, as all rows share this one line.
    for (const auto& [key, expected] : composite) EXPECT_EQ(SettingsHelper::ReadSetting(key, false), expected) << key;
    EXPECT_EQ(SettingsHelper::ReadSetting("planogramSyncIntervalInMinutes", false), std::nullopt);

    // The flat texts are expected to be present but empty, unlike the times above, which read as
    // std::nullopt.
    for (const char* key :
         {"twitterSDKClientKey", "twitterSDKConsumerKey", "facebookKeyUpdateTimestamp", "rabbitMqHost"})
        EXPECT_EQ(SettingsHelper::GetLocalStorageValue(key), Text("")) << key;
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue("alwaysUseRabbitMqForOnPremise"), Text("False"));
}

TEST_F(ConfigSettingsTest, WeekOffsAreJoinedByOneComma) {
    // A null entry keeps its place as an empty text, so "Sat", null, "Mon" gives "Sat,,Mon". An
    // empty list gives an empty text, the same result as a missing list.
    const struct {
        std::optional<std::vector<std::optional<std::string>>> weekOffs;
        std::string stored;
    } cases[] = {
        {std::vector<std::optional<std::string>>{"Sat", "Sun"}, "Sat,Sun"},
        {std::vector<std::optional<std::string>>{"Fri"}, "Fri"},
        {std::vector<std::optional<std::string>>{}, ""},
        {std::vector<std::optional<std::string>>{"Sat", std::nullopt, "Mon"}, "Sat,,Mon"},
    };
    // The cases run one after another on the same settings, so each save also has to overwrite the
    // text of the case before.
    for (const auto& [weekOffs, stored] : cases) {
        Config config;
        config.weekOffs = weekOffs;
        ConfigSettings::SaveConfig(Reply(config));
        EXPECT_EQ(SettingsHelper::ReadSetting("weekOffs", false), Text(stored.c_str()));
    }
}

TEST_F(ConfigSettingsTest, RepliesWithoutAConfigurationChangeNothingAndOnlyTheFirstElementCounts) {
    ConfigSettings::SaveConfig(Reply(FullConfig()));
    const SettingComposite before = SettingsHelper::NonEditableSettings();

    LumDeviceConfigurations emptyList;
    emptyList.result.emplace();
    // The three replies lack a configuration at different depths: no result at all, a result
    // without elements, and an element without a configuration.
    for (const LumDeviceConfigurations& reply : {LumDeviceConfigurations{}, emptyList, Reply(std::nullopt)}) {
        ConfigSettings::SaveConfig(reply);
        EXPECT_EQ(SettingsHelper::NonEditableSettings(), before);
        EXPECT_EQ(SettingsHelper::GetLocalStorageValue("rabbitMqHost"), Text("mq.example"));
    }

    // The first element repeats what is already stored and the second differs in panelOnTime. If
    // the second were used, "11:11:11" would replace "08:00:00" and the comparison with before
    // would fail.
    LumDeviceConfigurations two = Reply(FullConfig());
    Config second;
    second.panelOnTime = "11:11:11";
    two.result->push_back(DeviceConfigResult{json::Json(18), second});
    ConfigSettings::SaveConfig(two);
    EXPECT_EQ(SettingsHelper::NonEditableSettings(), before);
}

}  // namespace
}  // namespace lumora
