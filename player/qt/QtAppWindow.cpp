/*
 * Carries out the application's window requests on an AppFrame that it refers to but does not own,
 * so the frame must outlive it. Navigation builds a new page each time and hands it to the frame,
 * with the onboarding page coming from an installed factory or a placeholder. The window state is
 * read from the frame on each call; only the current page is remembered here.
 */
#include "player/qt/QtAppWindow.h"

#include <QLabel>
#include <QScreen>
#include <cmath>
#include <utility>

#include "foundation/LogHelper.h"
#include "player/qt/AppFrame.h"
#include "player/qt/MainPage.h"
#include "player/qt/QtScreenPicture.h"

namespace lumora {
namespace {

QtAppWindow::PageFactory& OnboardingPageFactory() {
    static QtAppWindow::PageFactory factory;
    return factory;
}

QWidget* OnboardingPlaceholder() {
    LogHelper::LogMessage("App: the onboarding page is not available; showing a placeholder");
    auto* placeholder = new QLabel;
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setStyleSheet("color: white;");
    placeholder->setText("Onboarding");
    return placeholder;
}

}  // namespace

void QtAppWindow::InstallOnboardingPage(PageFactory factory) { OnboardingPageFactory() = std::move(factory); }

QtAppWindow::QtAppWindow(AppFrame& frame) : frame_(frame) {}

void QtAppWindow::ShowFullScreen() {
    // Without a window manager nothing resizes a full-screen window: cover the screen ourselves.
    if (const QScreen* screen = frame_.screen()) frame_.setGeometry(screen->geometry());
    frame_.showFullScreen();
}

bool QtAppWindow::IsFullScreenMode() const { return frame_.isFullScreen(); }

bool QtAppWindow::TryEnterFullScreenMode() {
    if (!frame_.isFullScreen()) ShowFullScreen();
    // Read back from the frame after the request, so the caller learns the resulting state.
    return frame_.isFullScreen();
}

void QtAppWindow::ExitFullScreenMode() {
    if (frame_.isFullScreen()) frame_.showNormal();
}

void QtAppWindow::Minimize() { frame_.showMinimized(); }

AppDimension QtAppWindow::VisibleBounds() const {
    return {static_cast<double>(frame_.width()), static_cast<double>(frame_.height())};
}

void QtAppWindow::SetPreferredMinSize(AppDimension size) {
    // Rounds to the nearest whole pixel: a width of 499.6 becomes 500, where a plain cast would
    // give 499.
    frame_.setMinimumSize(static_cast<int>(std::lround(size.Width)), static_cast<int>(std::lround(size.Height)));
}

// Qt hides a visible window when its flags change, so the frame has to be shown again afterwards.
// Activate does this, since it finds the frame not visible.
void QtAppWindow::PrepareFullScreenView() { frame_.setWindowFlag(Qt::FramelessWindowHint, true); }

void QtAppWindow::Navigate(AppPage page, const std::string& /*parameter*/) {
    if (page == AppPage::Main) {
        frame_.Navigate(new MainPage);
    } else {
        const PageFactory& factory = OnboardingPageFactory();
        frame_.Navigate(factory ? factory() : OnboardingPlaceholder());
    }
    // Set last: while the frame navigates, CurrentPage still gives the previous page, and it keeps
    // that value if creating the new page throws.
    page_ = page;
}

void QtAppWindow::Activate() {
    if (!frame_.isVisible()) ShowFullScreen();
    frame_.raise();
    frame_.activateWindow();
}

// Qt counts a minimised window as visible, hence the second test. For the same reason Activate
// does not call ShowFullScreen for a minimised frame.
bool QtAppWindow::IsVisible() const { return frame_.isVisible() && !frame_.isMinimized(); }

std::shared_ptr<const ScreenPicture> QtAppWindow::GrabScreen() {
    QImage image = frame_.grab().toImage();
    // A frame without any area gives a null image; callers get a null pointer and no empty
    // picture.
    if (image.isNull()) return nullptr;
    return std::make_shared<QtScreenPicture>(std::move(image));
}

}  // namespace lumora
