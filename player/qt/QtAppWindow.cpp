#include "player/qt/QtAppWindow.h"

#include <QLabel>
#include <cmath>

#include "foundation/LogHelper.h"
#include "player/qt/AppFrame.h"
#include "player/qt/MainPage.h"

namespace lumora {

QtAppWindow::QtAppWindow(AppFrame& frame) : frame_(frame) {}

bool QtAppWindow::IsFullScreenMode() const { return frame_.isFullScreen(); }

bool QtAppWindow::TryEnterFullScreenMode() {
    if (!frame_.isFullScreen()) frame_.showFullScreen();
    return frame_.isFullScreen();
}

void QtAppWindow::ExitFullScreenMode() {
    if (frame_.isFullScreen()) frame_.showNormal();
}

AppDimension QtAppWindow::VisibleBounds() const {
    return {static_cast<double>(frame_.width()), static_cast<double>(frame_.height())};
}

void QtAppWindow::SetPreferredMinSize(AppDimension size) {
    frame_.setMinimumSize(static_cast<int>(std::lround(size.Width)), static_cast<int>(std::lround(size.Height)));
}

void QtAppWindow::PrepareFullScreenView() { frame_.setWindowFlag(Qt::FramelessWindowHint, true); }

void QtAppWindow::Navigate(AppPage page, const std::string& /*parameter*/) {
    if (page == AppPage::Main) {
        frame_.Navigate(new MainPage);
    } else {
        LogHelper::LogMessage("App: the onboarding page is not available yet; showing a placeholder");
        auto* placeholder = new QLabel;
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setStyleSheet("color: white;");
        placeholder->setText("Onboarding");
        frame_.Navigate(placeholder);
    }
    page_ = page;
}

void QtAppWindow::Activate() {
    if (!frame_.isVisible()) frame_.showFullScreen();
    frame_.raise();
    frame_.activateWindow();
}

bool QtAppWindow::IsVisible() const { return frame_.isVisible() && !frame_.isMinimized(); }

}  // namespace lumora
