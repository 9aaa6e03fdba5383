/*
 * Builds the onboarding screen and connects it to its logic object. Changes travel from the view
 * model through ViewModel_PropertyChanged to the labels, while taps and swipes go back to the
 * logic, the settings flyout or the application. Showing the page subscribes the logic and keeps
 * the display on each time, but starts the load only once. The callbacks capture this page, and
 * the logic is shared and can outlive it, so the destructor detaches them first.
 */
#include "Views/OnBoardingPage.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityUi.h"
#include "foundation/SettingsHelper.h"
#include "platform/qt/DBusDisplayRequest.h"
#include "player/App.h"
#include "player/qt/PageGestures.h"
#include "Views/OnBoardingPageLogic.h"
#include "Views/PageSettings.h"

namespace lumora {
namespace {

constexpr int kBlinkMilliseconds = 1600;

// The label is created without a parent; the layout hands it to the widget it belongs to, which
// then deletes it.
QLabel* AddLine(QVBoxLayout* layout, const char* style) {
    auto* line = new QLabel;
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setStyleSheet(style);
    layout->addWidget(line);
    return line;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

OnBoardingPage::OnBoardingPage(QWidget* parent)
    : QWidget(parent), logic_(std::make_shared<OnBoardingPageLogic>()) {
    // Without tracking, Qt reports mouse moves only while a button is held, and mouseMoveEvent
    // could not react to a bare movement. The inner widget covers part of the page and needs the
    // setting too.
    setMouseTracking(true);
    auto* page = new QVBoxLayout(this);
    information_ = new QWidget;
    information_->setMouseTracking(true);
    auto* lines = new QVBoxLayout(information_);
    constexpr const char* deviceStyle = "color: white; font-size: 28px;";
    constexpr const char* factStyle = "color: #b0b0b0; font-size: 18px;";
    deviceId_ = AddLine(lines, deviceStyle);
    networkStatus_ = AddLine(lines, factStyle);
    ipAddress_ = AddLine(lines, factStyle);
    profileName_ = AddLine(lines, factStyle);
    macAddress_ = AddLine(lines, factStyle);
    tblRegister_ = AddLine(lines, "color: white; font-size: 22px; padding-top: 24px;");
    btnRetry_ = new QPushButton(tr("Retry"));
    btnRetry_->setStyleSheet("color: white; font-size: 20px; padding: 8px 32px; border: 1px solid white;");
    btnRetry_->hide();
    lines->addWidget(btnRetry_, 0, Qt::AlignHCenter);
    page->addStretch();
    page->addWidget(information_, 0, Qt::AlignHCenter);
    page->addStretch();

    // A child widget has no animatable opacity of its own, so the animation drives this effect,
    // which the label owns once it is set.
    auto* opacity = new QGraphicsOpacityEffect(tblRegister_);
    tblRegister_->setGraphicsEffect(opacity);
    blinkAnimation_ = new QPropertyAnimation(opacity, "opacity", this);
    blinkAnimation_->setDuration(kBlinkMilliseconds);
    // Opacity falls from 1 to 0.25 at 800 ms and is back at 1 at 1600 ms. Equal ends let the
    // endless loop repeat without a jump.
    blinkAnimation_->setKeyValues({{0.0, 1.0}, {0.5, 0.25}, {1.0, 1.0}});
    blinkAnimation_->setLoopCount(-1);

    connect(btnRetry_, &QPushButton::clicked, this, [this] { btnRetry_Tapped(); });
    // Must exist before the flyout can be asked for, since the callback on the next line and the
    // gesture handlers use settings_ without a check.
    settings_ = std::make_unique<PageSettings>(logic_->settingsViewModel(), *this);
    logic_->ShowSettingFlyout = [this] { settings_->ShowSettingFlyout(); };
    gestures_ = new PageGestures(*this);
    gestures_->RightTapped = [this] { OnRightTapped(); };
    gestures_->Swiped = [this](SwipeAction action) { gridOnboard_ManipulationCompleted(action); };
    viewModelSubscription_ = logic_->ViewModel().PropertyChanged.Add(
        [this](NotificationBase&, const std::string& propertyName) { ViewModel_PropertyChanged(propertyName); });
    // An empty name refreshes every line, which picks up values set before the subscription
    // existed.
    ViewModel_PropertyChanged({});
}

// A load still running holds its own reference to the logic, so destroying the page does not
// necessarily destroy the logic. Its callback, the view model subscription and its event
// subscriptions are therefore ended here rather than left to its destructor.
OnBoardingPage::~OnBoardingPage() {
    logic_->ShowSettingFlyout = nullptr;
    logic_->ViewModel().PropertyChanged.Remove(viewModelSubscription_);
    logic_->OnNavigatedFrom();
    if (displayRequest_ && displayRequest_->IsActive()) displayRequest_->RequestRelease();
}

// Qt sends this event every time the page becomes visible. OnNavigatedTo tolerates repetition, the
// display request is renewed only when it is not active, and loaded_ keeps the blinking and the
// load to the first time.
void OnBoardingPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    logic_->OnNavigatedTo();
    if (!displayRequest_) displayRequest_ = std::make_unique<platform::DBusDisplayRequest>();
    if (!displayRequest_->IsActive()) displayRequest_->RequestActive();
    if (loaded_) return;
    loaded_ = true;
    blinkAnimation_->start();
    platform::Task<void> loaded = logic_->Page_Loaded();
}

void OnBoardingPage::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    LumUtility::StartCursorVisibilityTimer();
}

void OnBoardingPage::OnRightTapped() {
    // Reads the stored setting at each tap, so an address saved after the page was built takes
    // effect at once.
    if (LumUtility::IsBlankText(platform::ToText(SettingsHelper::GetLocalStorageValue(LumConstants::API_BASE_URL)))) return;
    settings_->ShowSettingFlyout();
}

void OnBoardingPage::gridOnboard_ManipulationCompleted(SwipeAction action) {
    if (action == SwipeAction::ShowSettings) {
        settings_->ShowSettingFlyout();
    } else if (action == SwipeAction::ExitApplication) {
        LogHelper::LogMessage("OnBoardingPage: a downward swipe ends the player");
        // Without a current application the swipe is only logged.
        if (App* app = App::Current()) app->Exit();
    }
}

void OnBoardingPage::btnRetry_Tapped() { platform::Task<void> retry = logic_->btnRetry_Tapped(); }

// The names have to match the strings the view model raises; an unknown name changes nothing.
// Values are read from the view model, as the event carries the name alone.
void OnBoardingPage::ViewModel_PropertyChanged(const std::string& propertyName) {
    const SettingsViewModel& viewModel = logic_->ViewModel();
    const bool all = propertyName.empty();
    if (all || propertyName == "DeviceID") deviceId_->setText(tr("Device ID: %1").arg(Text(viewModel.DeviceID())));
    if (all || propertyName == "NetworkStatus") networkStatus_->setText(tr("Network: %1").arg(Text(viewModel.NetworkStatus())));
    if (all || propertyName == "DeviceIpAddress") ipAddress_->setText(tr("IP address: %1").arg(Text(viewModel.DeviceIpAddress())));
    if (all || propertyName == "NetworkProfileName")
        profileName_->setText(tr("Network profile: %1").arg(Text(viewModel.NetworkProfileName())));
    if (all || propertyName == "NetworkMacAddress")
        macAddress_->setText(tr("MAC address: %1").arg(Text(viewModel.NetworkMacAddress())));
    if (all || propertyName == "DeviceRegisterStatus") tblRegister_->setText(Text(viewModel.DeviceRegisterStatus()));
    if (all || propertyName == "RetryButtonVisible") btnRetry_->setVisible(viewModel.RetryButtonVisible());
    // The width stays 0 until the load sets one, and fixing the block at 0 would make it vanish.
    // The cast drops any fraction of a pixel.
    if ((all || propertyName == "OnBoardingScreenWidth") && viewModel.OnBoardingScreenWidth() > 0)
        information_->setFixedWidth(static_cast<int>(viewModel.OnBoardingScreenWidth()));
}

}  // namespace lumora
