/*
 * Gives window tests a real player window by filling process-wide hooks (log sink, drive folder,
 * playback views, page factories) in the constructor and emptying most of them again in the
 * destructor. UseFreshDevice builds the device's assets and context, so a test calls it before it
 * launches anything. After that the tests poll the frame's current widget through WaitUntil, which
 * keeps Qt events running meanwhile.
 */
#include "views/PlayerWindowTest.h"

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "UserControls/RendererRegistration.h"
#include "Views/OnBoardingPage.h"
#include "Views/SettingsViewModel.h"
#include "foundation/LogHelper.h"
#include "platform/AppPaths.h"
#include "platform/RemovableDrives.h"
#include "player/IPageViewModel.h"
#include "player/LayoutHelper.h"
#include "player/MainPageLogic.h"
#include "player/qt/MainPage.h"
#include "player/qt/QtAppWindow.h"
#include "player/qt/QtTransitionRunner.h"
#include "views/SampleLobby.h"

namespace lumora::testing {

namespace fs = std::filesystem;

PlayerWindowTest::PlayerWindowTest() {
    LogHelper::InstallSink(logs);
    platform::RemovableDrives::SetFolder(mounts.Path());
    RegisterRenderers(*factory);
    LayoutHelper::Install({factory, std::make_shared<QtTransitionRunner>(), nullptr, nullptr});
    QtAppWindow::InstallOnboardingPage([] { return new OnBoardingPage; });
    IPageViewModel::InstallFactory([] { return SettingsViewModel::Create(); });
}

// The frame goes first, while the factories, the context and the assets folder its pages may use
// still exist. The 200 ms of event processing lets work already queued run out before those are
// taken away.
PlayerWindowTest::~PlayerWindowTest() {
    frame.reset();
    QTest::qWait(200);
    IPageViewModel::InstallFactory(nullptr);
    QtAppWindow::InstallOnboardingPage(nullptr);
    LayoutHelper::ClearLayoutContents();
    LayoutHelper::Install(PlaybackViews{});
    context.reset();
    assetsFolder.reset();
    LogHelper::WaitUntilIdle();
    LogHelper::InstallSink(nullptr);
}

void PlayerWindowTest::UseFreshDevice(const std::string& baseUrl, std::map<std::string, std::string> configuration) {
    // The assets are copied so that Info.txt can be overwritten without touching the packaged one;
    // LUMORA_ASSETS names the copy before the context is built.
    fs::copy(platform::AppPaths::FindAssetsFolder(), assets.Path(), fs::copy_options::recursive);
    std::ofstream(assets.Path() / "Info.txt") << R"({"baseURL": ")" << baseUrl << R"("})";
    assetsFolder.emplace("LUMORA_ASSETS", assets.Path().string());
    context = std::make_unique<TestAppContext>(std::move(configuration));
}

bool PlayerWindowTest::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

// The cast gives null while another page is current, which lets a test wait for the page to
// appear.
OnBoardingPage* PlayerWindowTest::Onboarding() const { return qobject_cast<OnBoardingPage*>(frame->currentWidget()); }

MainPage* PlayerWindowTest::Main() const { return qobject_cast<MainPage*>(frame->currentWidget()); }

std::int32_t PlayerWindowTest::CurrentLayoutId() const {
    MainPage* page = Main();
    if (page == nullptr) return 0;
    const auto& current = page->Logic().ScheduleMachine().currentLayout();
    return current ? current->layoutId : 0;
}

bool PlayerWindowTest::WaitForWelcomeImage(const std::string& screenshotName) {
    EXPECT_TRUE(WelcomeImageStandsOut());
    QImage screen;
    const bool shows = WaitUntil(
        [&] {
            // Each try takes a new picture, so after a timeout the saved file shows the last state
            // seen.
            screen = frame->grab().toImage();
            return ShowsWelcomeImage(screen);
        },
        std::chrono::seconds{60});
    if (!shows) screen.save(QString::fromStdString((fs::temp_directory_path() / screenshotName).string()));
    return shows;
}

}  // namespace lumora::testing
