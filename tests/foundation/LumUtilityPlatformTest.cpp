/*
 * Covers the parts of LumUtility that meet the platform: screen size, display detection,
 * background tasks, the hand-over of documents to a companion program, and HTML decoding. The real
 * counterpart is replaced where there is one: a fake screen, a folder of status files, a manual
 * dispatcher and a harmless program. UiServices and the task registry are shared by the whole
 * process, so tests that change them put them back. With the manual dispatcher, work and time
 * advance only when a test says so, which makes the three-second wait exact and quick.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/BackgroundTaskRegistry.h"
#include "foundation/HtmlDecoding.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityBackgroundTasks.h"
#include "foundation/LumUtilityDisplay.h"
#include "foundation/LumUtilityDocuments.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/SettingsHelper.h"
#include "platform/ManualDispatcher.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// Records the calls it gets and reports one fixed screen size, which differs from the stored sizes
// so that the source of a result is clear.
class FixedScreen final : public UiServices {
public:
    void ShowToast(const std::string& title, const std::string& text) override { toasts.push_back(title + "|" + text); }
    void StartCursorVisibilityTimer() override { ++cursorTimerStarts; }
    AppDimension ScreenPixelSize() const override { return {3840, 2160}; }

    std::vector<std::string> toasts;
    int cursorTimerStarts = 0;
};

TEST(LumUtilityUiTest, StoredAppSizeElseTheScreenInRawPixels) {
    testing::TestAppContext context;
    // Without an installed UI service the size is 0 by 0 and a toast goes nowhere, but neither
    // call fails.
    EXPECT_EQ(LumUtility::GetLumAppDimension(), (AppDimension{0, 0}));
    LumUtility::ShowToast("Lumora", "without a window");

    auto screen = std::make_shared<FixedScreen>();
    UiServices::Install(screen);
    // The stored size is used only when width and height are both present and above zero;
    // otherwise the screen decides for both, so 1920 with no height gives 3840 by 2160. Fractions
    // such as 1280.5 are kept.
    const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, AppDimension>> cases = {
        {"1920", std::nullopt, {3840, 2160}},       {"1920", "0", {3840, 2160}},    {"-5", "1080", {3840, 2160}},
        {std::nullopt, std::nullopt, {3840, 2160}}, {"1920", "1080", {1920, 1080}}, {"1280.5", "720", {1280.5, 720}},
    };
    for (const auto& [width, height, expected] : cases) {
        for (const auto& [key, value] :
             {std::pair{LumConstants::SETTING_APP_WIDTH, width}, std::pair{LumConstants::SETTING_APP_HEIGHT, height}}) {
            if (value) {
                SettingsHelper::SaveLocalStorageValue(key, *value);
            } else {
                // Removes what an earlier row stored, or a missing width or height would be filled
                // from that row.
                SettingsHelper::RemoveLocalStorageKey(key);
            }
        }
        EXPECT_EQ(LumUtility::GetLumAppDimension(), expected) << width.value_or("-") << " x " << height.value_or("-");
    }
    LumUtility::ShowToast("Lumora", "App upgrade started...");
    LumUtility::StartCursorVisibilityTimer();
    // Exactly one toast: the one shown before the screen was installed is not delivered later.
    EXPECT_EQ(screen->toasts, std::vector<std::string>{"Lumora|App upgrade started..."});
    EXPECT_EQ(screen->cursorTimerStarts, 1);
    EXPECT_EQ(LumUtility::GetProgressHeightWidth(), 50);
    // The service outlives the test unless it is taken out here.
    UiServices::Install(nullptr);
}

TEST(LumUtilityDisplayTest, OnlyConnectorsThatAllReadDisconnectedMeanNoDisplay) {
    testing::TempFolder drm;
    const auto connector = [&](const std::string& name, const std::string& status) {
        std::filesystem::create_directories(drm.Path() / name);
        // The status ends with a line break, so the reader has to cope with it when comparing.
        std::ofstream(drm.Path() / name / "status") << status << "\n";
    };
    // Without evidence the answer is "connected": neither a missing folder nor a card with no
    // connector status counts as a lost display.
    EXPECT_TRUE(LumUtility::IsOutputDisplayConnected(drm.Path() / "absent"));
    std::filesystem::create_directories(drm.Path() / "card0");
    EXPECT_TRUE(LumUtility::IsOutputDisplayConnected(drm.Path()));
    connector("card0-HDMI-A-1", "disconnected");
    connector("card0-DP-1", "disconnected");
    EXPECT_FALSE(LumUtility::IsOutputDisplayConnected(drm.Path()));
    // A single connected output outweighs the two disconnected ones.
    connector("card0-DP-2", "connected");
    EXPECT_TRUE(LumUtility::IsOutputDisplayConnected(drm.Path()));
}

// The registry is one object for the process, so it is reset both before and after each test;
// neither leftovers nor a denial can reach the next one.
class BackgroundTaskTest : public ::testing::Test {
protected:
    BackgroundTaskTest() { Reset(); }
    ~BackgroundTaskTest() override { Reset(); }
    static void Reset() {
        registry().UnregisterAll(false);
        registry().SetAccessStatus(BackgroundAccessStatus::AlwaysAllowed);
    }
    static BackgroundTaskRegistry& registry() { return BackgroundTaskRegistry::Current(); }
};

TEST_F(BackgroundTaskTest, RegistersEachTaskOnceWithItsTrigger) {
    std::vector<std::string> announced;
    const auto token =
        registry().Registered.Add([&](const BackgroundTaskRegistration& task) { announced.push_back(task.Name); });
    LumUtility::RegisterBackgroundTask();
    // The repeated call is the point of the test: it must neither add tasks nor announce them
    // again.
    LumUtility::RegisterBackgroundTask();
    // The handler refers to a local vector, so it is taken off before that vector can go out of
    // scope.
    registry().Registered.Remove(token);

    const auto tasks = registry().AllTasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].Name, "TriggerTask");
    // The registration order is fixed, so tasks can be checked by index. The timed task has a
    // 15-minute trigger.
    EXPECT_EQ(tasks[0].Trigger, (BackgroundTaskTrigger{TimeTrigger{15min, false}}));
    EXPECT_EQ(tasks[1].Name, "PushNotifierTask");
    EXPECT_EQ(tasks[1].Trigger, BackgroundTaskTrigger{PushNotificationTrigger{}});
    EXPECT_EQ(announced, (std::vector<std::string>{"TriggerTask", "PushNotifierTask"}));

    std::vector<std::pair<std::string, bool>> removed;
    const auto removal = registry().Unregistered.Add(
        [&](const BackgroundTaskRegistration& task, bool cancel) { removed.emplace_back(task.Name, cancel); });
    LumUtility::UnRegisterBackgroundTasks();
    registry().Unregistered.Remove(removal);
    EXPECT_TRUE(registry().AllTasks().empty());
    // The flag handed to each listener is true: the tasks are unregistered with cancellation
    // requested.
    EXPECT_EQ(removed, (std::vector<std::pair<std::string, bool>>{{"TriggerTask", true}, {"PushNotifierTask", true}}));
}

TEST_F(BackgroundTaskTest, DeniedAccessRegistersNothing) {
    for (const auto denial : {BackgroundAccessStatus::DeniedBySystemPolicy, BackgroundAccessStatus::DeniedByUser}) {
        // The fixture's reset has left the registry empty, so a task found here could only come
        // from the denied call.
        registry().SetAccessStatus(denial);
        LumUtility::RegisterBackgroundTask();
        EXPECT_TRUE(registry().AllTasks().empty());
    }
}

TEST(LumUtilityDocumentsTest, HandOverNamesTheSourceCopyAndTheImageFolder) {
    const std::filesystem::path folder = "/data/LocalState/Content";
    const auto word = LumUtility::PlanDocumentHandOver("1207", "docx", folder);
    ASSERT_TRUE(word);
    EXPECT_EQ(word->GroupId, "GroupActionWordViewer");
    EXPECT_EQ(word->FilePathKey, "filePathWord");
    // The source copy is the id plus "_o". The image folder adds "_doc" or "_ppt", so the two
    // viewers do not share a folder for the same id.
    EXPECT_EQ(word->FilePath, "/data/LocalState/Content/1207_o");
    EXPECT_EQ(word->FolderPathKey, "folderPathWord");
    EXPECT_EQ(word->FolderPath, "/data/LocalState/Content/1207_doc");
    EXPECT_EQ(LumUtility::PlanDocumentHandOver("1207", "doc", folder)->GroupId, "GroupActionWordViewer");
    // Only lower-case "doc" and "docx" select the Word viewer. Other extensions go to the slide
    // viewer, even "DOCX" and an empty one.
    for (const char* extension : {"DOCX", "ppt", "pptx", ""}) {
        const auto slides = LumUtility::PlanDocumentHandOver("88", extension, folder);
        ASSERT_TRUE(slides) << extension;
        EXPECT_EQ(slides->GroupId, "GroupActionPptViewer") << extension;
        EXPECT_EQ(slides->FilePathKey, "filePathPpt");
        EXPECT_EQ(slides->FilePath, "/data/LocalState/Content/88_o");
        EXPECT_EQ(slides->FolderPathKey, "folderPathPpt");
        EXPECT_EQ(slides->FolderPath, "/data/LocalState/Content/88_ppt");
    }
    // The id becomes part of a path, so one that is empty, a dot name or contains a slash gives no
    // plan.
    for (const char* unsafe : {"", ".", "..", "../../etc/x", "a/b"})
        EXPECT_FALSE(LumUtility::PlanDocumentHandOver(unsafe, "doc", folder)) << unsafe;
}

TEST(LumUtilityDocumentsTest, StoresTheHandOverStartsTheCompanionAndWaitsThreeSeconds) {
    testing::TestAppContext context;
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher current(dispatcher);
    // This program ends at once with success, so the companion can be started without a real
    // viewer.
    testing::ScopedEnvironmentValue companion("LUMORA_COMPANION", "/bin/true");

    auto conversion = LumUtility::CreateImageFromWordPpt("1207", "docx", "/data/Content");
    // Runs the hand-over up to its wait. The settings must be there by then, because the companion
    // looks for its paths in them.
    dispatcher.RunUntilIdle();
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue("filePathWord")), "/data/Content/1207_o");
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue("folderPathWord")), "/data/Content/1207_doc");
    // Stops one millisecond short of three seconds; the next step completes the wait at exactly
    // 3000 ms.
    dispatcher.AdvanceBy(2999ms);
    EXPECT_FALSE(conversion.IsCompleted());
    dispatcher.AdvanceBy(1ms);
    EXPECT_TRUE(conversion.IsCompleted());

    auto slides = LumUtility::CreateImageFromWordPpt("88", "pptx", "/data/Content");
    dispatcher.RunUntilIdle();
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue("filePathPpt")), "/data/Content/88_o");
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue("folderPathPpt")), "/data/Content/88_ppt");
    // The slide hand-over has its own keys, so the paths of the Word document are still in place.
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue("filePathWord")), "/data/Content/1207_o");
    dispatcher.AdvanceBy(3s);
    EXPECT_TRUE(slides.IsCompleted());
}

TEST(LumUtilityDocumentsTest, FailuresAreLoggedAndEndTheHandOver) {
    testing::TestAppContext context;
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher current(dispatcher);
    testing::ScopedEnvironmentValue companion("LUMORA_COMPANION", "/nonexistent/lumora-companion");

    auto missingCompanion = LumUtility::CreateImageFromWordPpt("5", "doc", "/data/Content");
    dispatcher.RunUntilIdle();
    // The clock has not been advanced, so a failed start ends the hand-over without the
    // three-second wait.
    EXPECT_TRUE(missingCompanion.IsCompleted());

    auto unsafe = LumUtility::CreateImageFromWordPpt("../5", "doc", "/data/Content");
    dispatcher.RunUntilIdle();
    EXPECT_TRUE(unsafe.IsCompleted());
    // The refused id left the paths of the first hand-over alone. It also shows that these were
    // stored even though the companion could not start.
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue("filePathWord")), "/data/Content/5_o");
}

TEST(HtmlDecodingTest, DecodesCharacterReferencesAndKeepsTheRest) {
    // Decimal 233 and hexadecimal E9 are the same letter, and the x may be upper case. The output
    // is UTF-8, from two bytes for the letter to four for U+1F600. References that are unknown,
    // unterminated, without digits or in the surrogate range stay as written, and names are
    // case-sensitive, so &AMP; stays too.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"b &amp; c", "b & c"},
        {"&lt;b&gt;&quot;x&quot;&apos;", "<b>\"x\"'"},
        {"caf&eacute; &#233; &#xE9; &#XE9;", "caf\xC3\xA9 \xC3\xA9 \xC3\xA9 \xC3\xA9"},
        {"&euro;&#x1F600;&nbsp;", "\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\xA0"},
        {"&bogus; &amp &#xD800; &#; &#x; &#12a;", "&bogus; &amp &#xD800; &#; &#x; &#12a;"},
        {"a & b &&amp; AT&T;", "a & b && AT&T;"},
        {"&AMP;", "&AMP;"},
    };
    for (const auto& [html, text] : cases) EXPECT_EQ(LumUtility::HtmlDecode(html), text) << html;
}

}  // namespace
}  // namespace lumora
