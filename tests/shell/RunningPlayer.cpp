#include "RunningPlayer.h"

#include <QApplication>
#include <QElapsedTimer>

#include "download/DownloadingHelper.h"
#include "foundation/LogHelper.h"
#include "player/LayoutHelper.h"
#include "player/qt/QtTransitionRunner.h"
#include "UserControls/LayoutBackgroundAudio.h"
#include "UserControls/RendererRegistration.h"

namespace lumora::testing {

InProcessPlayerTest::InProcessPlayerTest() {
    LogHelper::InstallSink(logs);
    RegisterRenderers(*factory);
    LayoutHelper::Install(
        {factory, std::make_shared<QtTransitionRunner>(), std::make_shared<LayoutBackgroundAudio>(), nullptr});
}

InProcessPlayerTest::~InProcessPlayerTest() {
    // The player goes first: it answers a cancelled batch with a resync, whose batch would start after the
    // cancel.
    player.reset();
    // The marks of a running and of a cancelled download batch are the process's, and a batch resumes only
    // on this test's dispatcher: one that outlived its test would keep every later test's batches from
    // starting, and a cancel left standing would stop its downloads. A batch still running, or started by
    // the player's last coroutines, is cancelled until none has run for a moment.
    QElapsedTimer quiet;
    quiet.start();
    EXPECT_TRUE(WaitUntil(
        [&quiet] {
            if (DownloadingHelper::IsDownloadingInProgress) {
                DownloadingHelper::CancelDownload();
                quiet.restart();
            }
            return quiet.elapsed() >= 200;
        },
        std::chrono::seconds{30}))
        << "the download batch did not end";
    DownloadingHelper::IsCancelDownloadRequested = false;
    LayoutHelper::ClearLayoutContents();
    LayoutHelper::Install(PlaybackViews{});
    LogHelper::WaitUntilIdle();
    LogHelper::InstallSink(nullptr);
}

bool InProcessPlayerTest::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void InProcessPlayerTest::RunEventsFor(std::chrono::milliseconds duration) {
    WaitUntil([] { return false; }, duration);
}

}  // namespace lumora::testing
