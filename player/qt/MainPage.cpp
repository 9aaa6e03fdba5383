/*
 * Connects the player's page to its logic and to the application object. The constructor hands
 * MainPageLogic two small hosts, through which the logic reaches the current App's window, the
 * display request and the layouts, and then adds the optional settings and popup views. Gestures
 * come in through PageGestures callbacks, while visibility and minimising come in through an event
 * filter on the surrounding window, set up in showEvent. Factories must be installed before a page
 * is constructed, because the constructor reads them once.
 */
#include "player/qt/MainPage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "foundation/LogHelper.h"
#include "foundation/qt/QtCursorParking.h"
#include "platform/qt/DBusDisplayRequest.h"
#include "player/App.h"
#include "player/MainPageLogic.h"
#include "player/TouchPopup.h"
#include "player/qt/PageGestures.h"
#include "player/qt/QtContainerView.h"

namespace lumora {
namespace {

class PageHost final : public IMainPageHost {
public:
    void NavigateToOnboarding() override {
        // After the current step: navigating replaces (and later deletes) the page that asks.
        QTimer::singleShot(0, [] {
            if (App* app = App::Current()) app->Window().Navigate(AppPage::Onboarding, {});
        });
    }
    void ExitFullScreenMode() override {
        if (App* app = App::Current()) app->Window().ExitFullScreenMode();
    }
    bool IsLandScapeMode() override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen the answer is landscape.
        return screen == nullptr || screen->orientation() == Qt::LandscapeOrientation;
    }
    // The page shows more often than it leaves: one request at most.
    void SetDisplayRequestActive(bool active) override {
        // Compares with the request's own state, so repeating the same value neither requests nor
        // releases a second time.
        if (active == displayRequest_.IsActive()) return;
        if (active) {
            displayRequest_.RequestActive();
        } else {
            displayRequest_.RequestRelease();
        }
    }

private:
    platform::DBusDisplayRequest displayRequest_;
};

class ScheduleHost final : public ILayoutScheduleHost {
public:
    // Without a current App this reports full screen, while the two methods below do nothing.
    bool IsFullScreenMode() override { return App::Current() == nullptr || App::Current()->Window().IsFullScreenMode(); }
    void TryEnterFullScreenMode() override {
        if (App* app = App::Current()) app->Window().TryEnterFullScreenMode();
    }
    void ExitFullScreenMode() override {
        if (App* app = App::Current()) app->Window().ExitFullScreenMode();
    }
    platform::Task<void> RestoreLum() override {
        if (App* app = App::Current()) co_await app->RestoreLum();
    }
    void SetIsAdTime(bool isAdTime) override { App::SetIsAdTime(isAdTime); }
    void CleanDecryptedFiles() override { SyncOrchestrator::CleanDecryptedFiles(); }
};

// A static inside a function is built on first use, so a factory can be installed at any point of
// start-up, whatever the order in which other statics are initialised.
MainPage::PageSettingsFactory& InstalledPageSettings() {
    static MainPage::PageSettingsFactory factory;
    return factory;
}

MainPage::TouchPopupViewFactory& InstalledTouchPopupView() {
    static MainPage::TouchPopupViewFactory factory;
    return factory;
}

}  // namespace

MainPage::MainPage(QWidget* parent) : QWidget(parent), grdMain_(QtContainerView::CreateIn(this)) {
    // Must come before the logic gets the grid: this container becomes child 0, the page's own
    // view, and the layouts are appended after it.
    grdMain_->AddContainer();
    logic_ = std::make_shared<MainPageLogic>(grdMain_, std::make_shared<PageHost>(), std::make_shared<ScheduleHost>());
    // The factory takes the logic's view model, so the logic has to exist by now. An empty factory
    // leaves settings_ null, and OnRightTapped then does nothing.
    if (InstalledPageSettings()) settings_ = InstalledPageSettings()(*this, logic_->settingsViewModel());
    if (InstalledTouchPopupView()) popup_ = std::make_shared<TouchPopup>(InstalledTouchPopupView()(*this));
    // Owned by the page as its QObject parent, which is why the destructor does not delete it.
    gestures_ = new PageGestures(*this);
    gestures_->Tapped = [this] { OnTapped(); };
    gestures_->RightTapped = [this] { OnRightTapped(); };
    gestures_->Swiped = [this](SwipeAction action) { grdMain_ManipulationCompleted(action); };
    gestures_->PointerMoved = [](QPoint position) { QtCursorParking::PointerMoved(position); };
}

void MainPage::InstallPageSettings(PageSettingsFactory factory) { InstalledPageSettings() = std::move(factory); }

void MainPage::InstallTouchPopupView(TouchPopupViewFactory factory) { InstalledTouchPopupView() = std::move(factory); }

void MainPage::OnTapped() {
    if (!popup_) return;
    // The task is not awaited, so the tap handler returns without the popup's result.
    platform::Task<void> popup = popup_->InitializePopup();
}

void MainPage::OnRightTapped() {
    if (settings_) settings_->ShowSettingFlyout();
}

void MainPage::grdMain_ManipulationCompleted(SwipeAction action) {
    if (action == SwipeAction::ShowSettings) {
        OnRightTapped();
    } else if (action == SwipeAction::ExitApplication) {
        LogHelper::LogMessage("MainPage: a downward swipe ends the player");
        if (App* app = App::Current()) app->Exit();
    }
}

MainPage::~MainPage() {
    // A page that goes (back to onboarding) takes its popup along: the device's mute and the
    // interruption record end with it.
    if (popup_ && popup_->IsOpen()) popup_->ClosePopup();
    // The popup and the settings were built on this page and, for the settings, on the logic's
    // view model. They go first, while both still exist; only then is the logic told that the page
    // is left and the current schedule cleaned.
    popup_.reset();
    settings_.reset();
    logic_->OnNavigatedFrom();
    logic_->ScheduleMachine().CleanCurrentSchedule();
}

void MainPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The surrounding window is known only once the page is shown in it, and it can differ at a
    // later show. The filter moves along, so the page does not keep reacting to a window it has
    // left.
    if (window_ != window()) {
        if (window_) window_->removeEventFilter(this);
        window_ = window();
        window_->installEventFilter(this);
    }
    logic_->OnNavigatedTo();
    // The line above runs at each show; the background image and the start-up sequence below run
    // only at the first, however often the page is hidden and shown again.
    if (loaded_) return;
    loaded_ = true;
    platform::Task<void> background = logic_->SetDefaultBackgroundImage();
    platform::Task<void> startUp = logic_->Page_Loaded();
}

bool MainPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Show:
                logic_->Current_VisibilityChanged(true);
                break;
            case QEvent::Hide:
                logic_->Current_VisibilityChanged(false);
                break;
            case QEvent::WindowStateChange: {
                // The event carries the old state and the window already has the new one, so only
                // a real change into or out of minimised counts. From minimised to full screen,
                // wasMinimized is true and isMinimized false: the logic leaves the background.
                // From full screen to normal both are false and nothing is called.
                const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
                const bool isMinimized = window_->isMinimized();
                if (isMinimized && !wasMinimized) logic_->App_EnteredBackground();
                if (!isMinimized && wasMinimized) logic_->App_LeavingBackground();
                break;
            }
            default:
                break;
        }
    }
    // The window's events are only observed here; the base class lets them go on to the window.
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumora
