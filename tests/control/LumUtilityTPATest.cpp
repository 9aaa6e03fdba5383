/*
 * Exercises the LumUtility functions for third-party apps: the stored registry and versions,
 * opening an app's address, the timed round of version requests, unpacking packages and mapping
 * content folders. The registry is a JSON file in the local folder, and what SaveTPAInfo writes
 * there decides which apps RequestAllTPAs addresses. Opened addresses are collected by a fake
 * desktop handler, which tests wait for because they arrive with a delay. Refusals are seen in the
 * return value, the log sink and the files left on disk.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/FakeUriHandler.h"
#include "control/LumUtilityTPA.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"
#include "support/ZipWriter.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using namespace std::chrono_literals;

// Fields not set here stay empty and appear as null in the stored JSON. Without a scheme an app is
// registered but has no address to open.
TPAInfo App(int id, std::optional<std::string> scheme) {
    TPAInfo app;
    app.tpappId = id;
    app.customerId = 5;
    app.tpappName = "App " + std::to_string(id);
    app.deeplinkSchema = std::move(scheme);
    return app;
}

class LumUtilityTPATest : public ::testing::Test {
protected:
    LumUtilityTPATest() {
        LogHelper::InstallSink(sink);
        // This id returns as deviceId=12 in the addresses below.
        SettingsHelper::SaveLocalStorageValue(C::SERVER_GENERATED_DEVICE_IDENTIFIER, 12);
    }
    ~LumUtilityTPATest() override {
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    testing::TestAppContext context;
    std::shared_ptr<testing::CapturingLogSink> sink = std::make_shared<testing::CapturingLogSink>();
};

TEST_F(LumUtilityTPATest, TheRegistryIsStoredWholeAndLookedUpByIdAndScheme) {
    EXPECT_EQ(LumUtility::ReadAllTPAInfos(), std::nullopt);
    EXPECT_EQ(LumUtility::ReadTPAInfoById(1), std::nullopt);
    // The id 1 occurs twice on purpose: both entries are stored, and the lookup by id returns the
    // first, "MenuBoard".
    LumUtility::SaveTPAInfo({App(1, "MenuBoard"), App(2, std::nullopt), App(1, "second")});
    const auto text = LumUtility::ReadTextFile(C::JSON_FILE_NAME_FOR_TPA_INFO, C::JSON_FOLDER_NAME_FOR_TPA_DETAILS);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with(R"([{"tpappId":1,"customerId":5,"tpappName":"App 1","tpappDescription":null,)"
                                  R"("appOs":null,"deeplinkSchema":"MenuBoard","windowsDirectoryToDownloadTPABuilds":)"
                                  R"(null,"androidAppApplicationId":null},{"tpappId":2,)"))
        << *text;
    EXPECT_EQ(LumUtility::ReadTPAInfoById(1)->deeplinkSchema, "MenuBoard");
    EXPECT_EQ(LumUtility::ReadTPAInfoById(3), std::nullopt);
    EXPECT_EQ(LumUtility::ReadTPAInfoByDeeplinkSchema("menuboard")->tpappId, 1);
    // An empty scheme finds nothing, even though app 2 is registered without one.
    EXPECT_EQ(LumUtility::ReadTPAInfoByDeeplinkSchema(""), std::nullopt);

    LumUtility::SaveTPAVersions({{4, "1.2"}});
    const auto versions = LumUtility::ReadTPAVersions();
    ASSERT_TRUE(versions);
    ASSERT_EQ(versions->size(), 1u);
    EXPECT_EQ((*versions)[0].tpAppVersion, "1.2");
    EXPECT_EQ(*LumUtility::ReadTextFile(C::JSON_FILE_NAME_FOR_TPA_VERSION_LIST, C::JSON_FOLDER_NAME_FOR_TPA_DETAILS),
              R"([{"tpAppId":4,"tpAppVersion":"1.2"}])");
}

TEST_F(LumUtilityTPATest, NotifyOpensTheAppsAddressWithItsDesktopHandler) {
    testing::FakeUriHandler handler("lumorafaketpa");
    // The first flag selects the address, "info" for false and "launch" for true. No timeout is
    // stored yet, so its parameter is left empty; the second call finds 45.
    EXPECT_TRUE(LumUtility::NotifyTPA("lumorafaketpa", false, true));
    SettingsHelper::AddSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_NOACTION_TIMEOUT_INSECONDS_KEY, "45", false);
    EXPECT_TRUE(LumUtility::NotifyTPA("lumorafaketpa", true, true));
    EXPECT_EQ(handler.WaitForUris(2),
              (std::vector<std::string>{"lumorafaketpa://info?deviceId=12&timeoutInSeconds=",
                                        "lumorafaketpa://launch?deviceId=12&timeoutInSeconds=45"}));
}

TEST_F(LumUtilityTPATest, AnUnhandledOrInvalidSchemeLaunchesNothing) {
    testing::FakeUriHandler handler("lumorafaketpa");
    EXPECT_FALSE(LumUtility::LaunchURL("lumoranobody://launch"));
    // A scheme starts with a letter and goes on with letters, digits, plus, hyphen or dot up to a
    // colon. These fail by a leading digit, a blank, a missing colon, shell characters and an
    // empty text.
    for (const char* refused : {"1abc://x", "fa ke://x", "no-scheme", ";rm -rf x://y", ""})
        EXPECT_FALSE(LumUtility::NotifyTPA(refused, true, false)) << refused;
    EXPECT_FALSE(LumUtility::LaunchURL("-x://y"));
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(sink->Contains("refused an address without a valid scheme"));
    EXPECT_TRUE(handler.Uris().empty());
}

TEST_F(LumUtilityTPATest, EveryRegisteredAppIsAskedForItsVersionInTurnWithTimedGaps) {
    platform::ManualDispatcher dispatcher;
    const platform::ScopedCurrentDispatcher current(dispatcher);
    testing::FakeUriHandler handler("lumorafaketpa");
    // Without a registry the round ends at once with true and needs no virtual time.
    platform::Task<bool> none = LumUtility::RequestAllTPAs();
    dispatcher.RunUntilIdle();
    ASSERT_TRUE(none.IsCompleted());
    EXPECT_TRUE(none.Result());

    // App 2 has no scheme and is passed over without a gap of its own, so two requests and one gap
    // remain. The scheme is sent as registered, capitals included.
    LumUtility::SaveTPAInfo({App(1, "LumoraFakeTpa"), App(2, std::nullopt), App(3, "lumorafaketpa")});
    platform::Task<bool> round = LumUtility::RequestAllTPAs();
    dispatcher.RunUntilIdle();
    EXPECT_EQ(handler.WaitForUris(1), std::vector<std::string>{"LumoraFakeTpa://request"});
    // The gap is a timer: no thread waits for it.
    EXPECT_EQ(dispatcher.PendingTimerCount(), 1u);
    // The gap is 239 + 1 = 240 seconds: one second short of it the round is still waiting. After
    // the last app no further gap follows, so the round is complete right then.
    dispatcher.AdvanceBy(239s);
    dispatcher.RunUntilIdle();
    EXPECT_FALSE(round.IsCompleted());
    dispatcher.AdvanceBy(1s);
    dispatcher.RunUntilIdle();
    ASSERT_TRUE(round.IsCompleted());
    EXPECT_TRUE(round.Result());
    EXPECT_EQ(handler.WaitForUris(2),
              (std::vector<std::string>{"LumoraFakeTpa://request", "lumorafaketpa://request"}));
}

TEST_F(LumUtilityTPATest, APackageIsUnpackedIntoAFreshFolderAndAHostileOneLeavesNothing) {
    const fs::path folder = LumUtility::LocalFolder() / C::TPA_PACKAGES_FOLDER_NAME;
    fs::create_directories(folder / "7");
    // A leftover of an earlier package, which must be gone afterwards: the folder is replaced, not
    // merged.
    std::ofstream(folder / "7" / "old.txt") << "old";
    testing::WriteZip(folder / "7.zip", {{"menu/", ""}, {"menu/index.html", "<p>"}});
    EXPECT_TRUE(LumUtility::GetUnZippedTPAPackage(folder, "7"));
    EXPECT_FALSE(fs::exists(folder / "7" / "old.txt"));
    EXPECT_TRUE(fs::exists(folder / "7" / "menu" / "index.html"));

    // The first entry is harmless and the second points above the folder. The package is refused
    // as a whole, so not even fine.txt may remain.
    testing::WriteZip(folder / "8.zip", {{"fine.txt", "x"}, {"../escaped.txt", "evil"}});
    EXPECT_FALSE(LumUtility::GetUnZippedTPAPackage(folder, "8"));
    EXPECT_FALSE(fs::exists(folder / "8"));
    EXPECT_FALSE(fs::exists(folder / "escaped.txt"));

    // It begins like an archive but has no valid content. The letter t is no hexadecimal digit, so
    // the escape before it ends at 04.
    std::ofstream(folder / "9.zip") << "PK\x03\x04truncated";
    EXPECT_FALSE(LumUtility::GetUnZippedTPAPackage(folder, "9"));
    EXPECT_FALSE(LumUtility::GetUnZippedTPAPackage(folder, "10"));
    EXPECT_FALSE(LumUtility::GetUnZippedTPAPackage(folder, ".."));
    LogHelper::WaitUntilIdle();
    // One error each for 8, 9, 10 and "..", and none for the good package.
    EXPECT_EQ(sink->DeviceErrors().size(), 4u);
}

TEST_F(LumUtilityTPATest, AnAppsContentFolderStaysBelowTheContentRoot) {
    const fs::path root = LumUtility::LocalFolder() / C::TPA_CONTENT_FOLDER_NAME;
    // Both kinds of slash separate parts, one leading drive or slash is dropped and "."
    // disappears. Only the first drive goes, so "d:/x:/y" keeps "x:". A ".." is refused wherever
    // it stands, as is a path with nothing left. The last case gives its length, 6, because the
    // text would otherwise end at the null character.
    const std::pair<std::string, std::optional<fs::path>> cases[] = {
        {"C:\\Signage\\Menu", root / "Signage" / "Menu"},
        {"/srv/menu/", root / "srv" / "menu"},
        {"Menu\\.\\Builds", root / "Menu" / "Builds"},
        {"d:/x:/y", root / "x:" / "y"},
        {"C:\\..\\Windows", std::nullopt},
        {"Menu/../../etc", std::nullopt},
        {"C:\\", std::nullopt},
        {"", std::nullopt},
        {std::string("Menu\0x", 6), std::nullopt},
    };
    for (const auto& [directory, expected] : cases) EXPECT_EQ(LumUtility::TPAContentFolder(directory), expected) << directory;
}

TEST_F(LumUtilityTPATest, AFailedUnpackingKeepsTheEarlierUnpackedPackage) {
    const fs::path folder = LumUtility::LocalFolder() / C::TPA_PACKAGES_FOLDER_NAME;
    fs::create_directories(folder);
    testing::WriteZip(folder / "7.zip", {{"index.html", "v1"}});
    ASSERT_TRUE(LumUtility::GetUnZippedTPAPackage(folder, "7"));
    // The new index.html comes before the refused entry, so unpacking straight into the folder
    // could already have overwritten v1.
    testing::WriteZip(folder / "7.zip", {{"index.html", "v2"}, {"/etc/evil", "evil"}});
    EXPECT_FALSE(LumUtility::GetUnZippedTPAPackage(folder, "7"));
    std::ifstream kept(folder / "7" / "index.html");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "v1");
    // The working folder beside the package must not survive a failure either.
    EXPECT_FALSE(fs::exists(folder / "7.unpacking"));
}

}  // namespace
}  // namespace lumora
