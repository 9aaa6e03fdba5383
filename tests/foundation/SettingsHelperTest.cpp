/*
 * Exercises a settings helper that keeps two composites, editable and non-editable, and flat
 * values beside them in the same store. The last argument of the add, read and remove calls picks
 * the composite, true meaning editable. Every test gets its own context and so starts with an
 * empty store.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/SettingsHelper.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

class SettingsHelperTest : public ::testing::Test {
protected:
    // Reaches the store directly, so a test can see what the helper wrote without the helper's own
    // reads changing it.
    platform::SettingsContainer& Store() { return context.Context().Settings(); }

    testing::TestAppContext context;
};

// Reading has a side effect: the first request stores an empty composite under its own key and
// leaves the other composite absent.
TEST_F(SettingsHelperTest, CompositeIsStoredEmptyOnFirstRequest) {
    EXPECT_EQ(Store().Get("NonEditableSetting"), std::nullopt);
    EXPECT_TRUE(SettingsHelper::NonEditableSettings().empty());
    EXPECT_EQ(Store().Get("NonEditableSetting"), OptionalSetting{SettingComposite{}});
    EXPECT_EQ(Store().Get("EditableSetting"), std::nullopt);
}

// Adding 3CustomerId as 5 and then as 9 leaves one entry with 9 and does not disturb
// 4DeviceIdentifier. The same key read from the other composite is not found.
TEST_F(SettingsHelperTest, AddReplacesOneKeyAndKeepsTheRestOfItsCompositeOnly) {
    SettingsHelper::AddSetting("3CustomerId", std::int32_t{5}, false);
    SettingsHelper::AddSetting("4DeviceIdentifier", std::string("abc"), false);
    SettingsHelper::AddSetting("3CustomerId", std::int32_t{9}, false);
    SettingsHelper::AddSetting("2customerCode", std::string("SHOP"), true);

    EXPECT_EQ(SettingsHelper::NonEditableSettings(),
              (SettingComposite{{"3CustomerId", std::int32_t{9}}, {"4DeviceIdentifier", std::string("abc")}}));
    EXPECT_EQ(SettingsHelper::EditableSettings(), (SettingComposite{{"2customerCode", std::string("SHOP")}}));
    EXPECT_EQ(SettingsHelper::ReadSetting("3CustomerId", false), OptionalSetting{std::int32_t{9}});
    EXPECT_EQ(SettingsHelper::ReadSetting("3CustomerId", true), std::nullopt);
    EXPECT_EQ(SettingsHelper::ReadSetting("never", false), std::nullopt);
}

TEST_F(SettingsHelperTest, RemovingAnAbsentKeyIsNoError) {
    SettingsHelper::AddSetting("1localServerIP", std::string("10.0.0.2"), true);
    EXPECT_NO_THROW(SettingsHelper::RemoveSetting("absent", true));
    SettingsHelper::RemoveSetting("1localServerIP", true);
    EXPECT_TRUE(SettingsHelper::EditableSettings().empty());
}

// Removing a flat value reports whether the key was there, so the second call returns false. An
// empty key is refused with an exception.
TEST_F(SettingsHelperTest, FlatValuesAndKeyChecks) {
    SettingsHelper::SaveLocalStorageValue("ServerTimeDifferenceOffset", -1500.5);
    EXPECT_EQ(SettingsHelper::GetLocalStorageValue("ServerTimeDifferenceOffset"), OptionalSetting{-1500.5});
    EXPECT_TRUE(SettingsHelper::RemoveLocalStorageKey("ServerTimeDifferenceOffset"));
    EXPECT_FALSE(SettingsHelper::RemoveLocalStorageKey("ServerTimeDifferenceOffset"));
    EXPECT_THROW(SettingsHelper::AddSetting("", true, true), std::invalid_argument);
}

// All adds change one shared composite. If two of them read and wrote it back without a common
// lock, one entry would be lost and the size would fall below 4 * 40 = 160.
TEST_F(SettingsHelperTest, ConcurrentAddsOnDifferentKeysAllSurvive) {
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The thread number is part of the key, giving k0_0 to k3_39 without duplicates, so
            // each add must yield its own entry.
            for (int i = 0; i < kKeysPerThread; ++i)
                SettingsHelper::AddSetting("k" + std::to_string(t) + "_" + std::to_string(i), std::int32_t{i}, false);
        });
    // All threads must end before the composite is counted.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(SettingsHelper::NonEditableSettings().size(), static_cast<std::size_t>(kThreads * kKeysPerThread));
}

}  // namespace
}  // namespace lumora
