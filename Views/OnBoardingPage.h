#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "foundation/EventHandlerList.h"
#include "foundation/NotificationBase.h"
#include "player/SwipeGesture.h"

class QLabel;
class QPushButton;
class QPropertyAnimation;

namespace lumora {

namespace platform {
class DBusDisplayRequest;
}

class OnBoardingPageLogic;
class PageGestures;
class PageSettings;

// The page shown while the device is not onboarded: the device identifier, the network facts, the
// blinking registration status and the Retry button. The display stays on while it is shown; the
// registration starts when it is first shown. A right tap or a short leftward swipe opens the
// settings flyout (once the server address is known), a long downward swipe ends the player.
class OnBoardingPage final : public QWidget {
    Q_OBJECT
public:
    explicit OnBoardingPage(QWidget* parent = nullptr);
    ~OnBoardingPage() override;

    OnBoardingPageLogic& Logic() { return *logic_; }
    void OnRightTapped();
    QLabel* StatusLine() const { return tblRegister_; }
    QPushButton* RetryButton() const { return btnRetry_; }

protected:
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ViewModel_PropertyChanged(const std::string& propertyName);
    void btnRetry_Tapped();

    void gridOnboard_ManipulationCompleted(SwipeAction action);

    std::shared_ptr<OnBoardingPageLogic> logic_;
    std::unique_ptr<PageSettings> settings_;
    PageGestures* gestures_ = nullptr;
    EventHandlerList<NotificationBase&, const std::string&>::Token viewModelSubscription_ = 0;
    QLabel* deviceId_ = nullptr;
    QLabel* networkStatus_ = nullptr;
    QLabel* ipAddress_ = nullptr;
    QLabel* profileName_ = nullptr;
    QLabel* macAddress_ = nullptr;
    QLabel* tblRegister_ = nullptr;
    QPushButton* btnRetry_ = nullptr;
    QWidget* information_ = nullptr;
    QPropertyAnimation* blinkAnimation_ = nullptr;
    std::unique_ptr<platform::DBusDisplayRequest> displayRequest_;
    bool loaded_ = false;
};

}  // namespace lumora
