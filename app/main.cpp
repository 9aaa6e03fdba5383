#include <QApplication>
#include <QLabel>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/qt/QtNetworkState.h"
#include "foundation/qt/QtUiServices.h"
#include "platform/AppContext.h"
#include "platform/Task.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/qt/SignalQuitter.h"
#include "player/qt/AppFrame.h"
#include "records/DatabaseLogSink.h"
#include "records/SQLiteHelper.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(lumora::LumConstants::APP_NAME);

    lumora::platform::AppContext::Install(lumora::platform::AppContext::FromEnvironment());
    lumora::platform::QtDispatcher dispatcher;
    lumora::platform::ScopedCurrentDispatcher currentDispatcher(dispatcher);
    lumora::platform::SetUnhandledTaskErrorHandler(
        [](std::exception_ptr error) { lumora::LogHelper::ExceptionLogging(error, "App.UnhandledException"); });
    lumora::platform::SignalQuitter quitter;
    const auto uiServices = lumora::QtUiServices::Install();
    const auto networkState = lumora::QtNetworkState::Install();
    lumora::InstallDatabaseLogSink();
    lumora::SQLiteHelper::Initialize();

    lumora::AppFrame frame;
    frame.Navigate(new QLabel);
    frame.showFullScreen();
    const int exitCode = QApplication::exec();
    lumora::LogHelper::WaitUntilIdle();
    return exitCode;
}
