#include "player/qt/MainPage.h"

#include <QTimer>

#include "player/App.h"
#include "player/MainPageLogic.h"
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
};

class ScheduleHost final : public ILayoutScheduleHost {
public:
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
};

}  // namespace

MainPage::MainPage(QWidget* parent) : QWidget(parent), grdMain_(QtContainerView::CreateIn(this)) {
    grdMain_->AddContainer();
    logic_ = std::make_shared<MainPageLogic>(grdMain_, std::make_shared<PageHost>(), std::make_shared<ScheduleHost>());
}

MainPage::~MainPage() {
    logic_->OnNavigatedFrom();
    logic_->ScheduleMachine().CleanCurrentSchedule();
}

void MainPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    logic_->OnNavigatedTo();
    if (loaded_) return;
    loaded_ = true;
    platform::Task<void> startUp = logic_->Page_Loaded();
}

}  // namespace lumora
