/*
 * Starts the player process and wires its parts together. Process-wide limits come before the
 * application object, the context before the single-instance check, and the services and page
 * factories before the frame and App. A launch argument goes to the instance channel first; in the
 * process that stays, it goes on to App::OnStartArgument, as do arguments the channel receives
 * later. Stop steps are registered before the event loop starts, and after the loop the process
 * ends without unwinding main.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "control/PanelHelper.h"
#include "download/DownloadBookkeeping.h"
#include "download/StoredMediaKeys.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityIdentity.h"
#include "foundation/qt/QtNetworkState.h"
#include "foundation/qt/QtUiServices.h"
#include "platform/AppContext.h"
#include "platform/HeapTrimmer.h"
#include "platform/Task.h"
#include "platform/UnhandledError.h"
#include "platform/qt/DisplayDrawingPath.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/qt/SingleInstanceChannel.h"
#include "platform/qt/SignalQuitter.h"
#include "platform/qt/UDisksDriveWatcher.h"
#include "platform/qt/UnifiedPushChannelManager.h"
#include "platform/qt/WebEngineProcess.h"
#include "player/App.h"
#include "player/BackgroundTaskHost.h"
#include "player/CrashGuard.h"
#include "player/LayoutHelper.h"
#include "player/qt/AppFrame.h"
#include "player/qt/LumApplication.h"
#include "player/qt/MainPage.h"
#include "player/qt/QtAppWindow.h"
#include "player/qt/QtRendererFactory.h"
#include "player/qt/QtTransitionRunner.h"
#include "records/DatabaseLogSink.h"
#include "UserControls/LayoutBackgroundAudio.h"
#include "UserControls/RendererRegistration.h"
#include "UserControls/TouchPopupView.h"
#include "Views/OnBoardingPage.h"
#include "Views/SettingsViewModel.h"
#include "Views/PageSettings.h"

namespace {

// Applies the probed drawing path and logs it, the first time.
void ApplyProbedDrawingPath(lumora::platform::DrawingPathProbe& probe) {
    static bool logged = false;
    const lumora::platform::DrawingPath& path = probe.Apply();
    if (const std::string line = lumora::platform::DescribeDrawingPath(path); !logged && !line.empty())
        lumora::LogHelper::LogMessage(line);
    // Set even when the description was empty, so only the first call can log; Apply still runs on
    // each call.
    logged = true;
}

}  // namespace

int main(int argc, char** argv) {
    // The self-check of an installed tree: the program and its libraries load.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        // Answered before a QApplication exists, so it needs no display. With a further argument
        // on the command line argc is not 2 and the launch goes on as usual.
        std::printf("lumora %s\n", lumora::LumUtility::GetAppCurrentVersion().c_str());
        return 0;
    }
    // Before any thread allocates: the cap is read when the second arena is made.
    lumora::platform::HeapTrimmer::LimitArenas();
    lumora::platform::PrepareWebEngineProcess();
    lumora::LumApplication application(argc, argv);
    QApplication::setApplicationName(lumora::LumConstants::APP_NAME);

    lumora::platform::AppContext::Install(lumora::platform::AppContext::FromEnvironment());
    const QStringList arguments = QApplication::arguments();
    // Taken from Qt instead of argv, because QApplication removes the options it handles itself,
    // such as -platform. Entry 0 is the program; without a further one the argument is empty.
    const std::string launchArgument = arguments.size() > 1 ? arguments.at(1).toStdString() : std::string{};
    lumora::platform::SingleInstanceChannel instanceChannel(lumora::platform::AppContext::Current().Paths().localFolder);
    // Leaves before the services, the log sink and the App are set up, so a second process does
    // not start its own.
    if (instanceChannel.Start(launchArgument) == lumora::platform::SingleInstanceChannel::Role::Second) return 0;
    lumora::platform::QtDispatcher dispatcher;
    lumora::platform::ScopedCurrentDispatcher currentDispatcher(dispatcher);
    const lumora::platform::HeapTrimmer heapTrimmer;
    lumora::platform::SetUnhandledErrorHandler(
        [](std::exception_ptr error, const std::string& caller) { lumora::App::App_UnhandledException(error, caller); });
    lumora::platform::SignalQuitter quitter;
    const auto uiServices = lumora::QtUiServices::Install();
    const auto networkState = lumora::QtNetworkState::Install();
    const auto pushService = lumora::platform::UnifiedPushChannelManager::Install();
    lumora::InstallDatabaseLogSink();
    lumora::CrashGuard::Start();
    lumora::StoredMediaKeys::LogProblems();
    lumora::LumUtility::InstallDownloadStateServices();
    const auto panelHelper = lumora::PanelHelper::Install(
        lumora::PanelLinkSettings::FromConfiguration(lumora::platform::AppContext::Current().Config()));

    auto rendererFactory = std::make_shared<lumora::QtRendererFactory>();
    lumora::RegisterRenderers(*rendererFactory);
    lumora::LayoutHelper::Install({rendererFactory, std::make_shared<lumora::QtTransitionRunner>(),
                                  std::make_shared<lumora::LayoutBackgroundAudio>(), nullptr});

    // No pointer to the new page is kept here, so whoever calls this factory has to give it an
    // owner.
    lumora::QtAppWindow::InstallOnboardingPage([] { return new lumora::OnBoardingPage; });
    lumora::IPageViewModel::InstallFactory([] { return lumora::SettingsViewModel::Create(); });
    lumora::platform::UDisksDriveWatcher::InstallWhereAvailable();
    lumora::MainPage::InstallPageSettings(&lumora::PageSettings::ForPage);
    // Nothing writes the environment from here on; the probe runs beside the launch.
    lumora::platform::DrawingPathProbe drawingPath;
    // The main page is made before any layout of it, and so before its first video or web view.
    lumora::MainPage::InstallTouchPopupView([&drawingPath](QWidget& page) {
        // Runs before the popup view is constructed. The captured reference stays valid because
        // the probe is a local of main, which is not left by a return after this point.
        ApplyProbedDrawingPath(drawingPath);
        return std::make_shared<lumora::TouchPopupView>(page);
    });
    lumora::AppFrame frame;
    lumora::App app(std::make_shared<lumora::QtAppWindow>(frame));
    // Queued so that a request made before exec() still ends the program: quit() has no effect
    // while no event loop runs, whereas the queued call waits for the loop.
    app.SetExitRequest([] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
    app.Stopping().Add(lumora::platform::StopSequence::Stage::Intake, "PanelHelper.Stop",
                       [panelHelper] { panelHelper->Stop(); });
    app.Stopping().Add(lumora::platform::StopSequence::Stage::Records, "CrashGuard.Stop",
                       [] { lumora::CrashGuard::Stop(); });
    const auto backgroundTasks = std::make_shared<lumora::BackgroundTaskHost>(dispatcher);
    backgroundTasks->Start();
    // The copied shared pointer keeps the host alive until the step has run.
    app.Stopping().Add(lumora::platform::StopSequence::Stage::Timers, "BackgroundTaskHost.Stop",
                       [backgroundTasks] { backgroundTasks->Stop(); });
    lumora::platform::Task<void> launch = app.OnStartArgument(launchArgument);
    instanceChannel.LaunchArgumentReceived = [&app](const std::string& argument) {
        lumora::platform::Task<void> relaunch = app.OnStartArgument(argument);
    };

    QApplication::exec();
    // The loop has ended, but the dispatcher, the services and the frame still exist while App
    // stops.
    app.Stop();
    instanceChannel.Close();
    // Everything is written: the process ends here, before static objects that still name the
    // dispatcher or the views could be torn down after them.
    std::fflush(nullptr);
    // Skips the destructors of main's locals and of static objects, as well as atexit handlers. It
    // is not sure to flush stdio either, which is why fflush comes first.
    std::_Exit(0);
}
