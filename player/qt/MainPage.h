#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "player/IPageViewModel.h"
#include "player/SwipeGesture.h"
#include "player/qt/IPageSettings.h"

namespace lumora {

class ITouchPopupView;
class MainPageLogic;
class PageGestures;
class QtContainerView;
class TouchPopup;

// The player's single page: a root grid whose first child is the page's own view, with the layouts
// after it; the logic behind it runs the start-up sequence when the page is first shown. A tap
// opens the touch popup, a right tap or a short leftward swipe the settings flyout, and a long
// downward swipe ends the player.
class MainPage final : public QWidget {
    Q_OBJECT
public:
    using PageSettingsFactory =
        std::function<std::unique_ptr<IPageSettings>(QWidget& page, const std::shared_ptr<IPageViewModel>& viewModel)>;
    using TouchPopupViewFactory = std::function<std::shared_ptr<ITouchPopupView>(QWidget& page)>;

    explicit MainPage(QWidget* parent = nullptr);
    ~MainPage() override;

    // What every main page created from then on gets; without them the gestures that need them do
    // nothing.
    static void InstallPageSettings(PageSettingsFactory factory);
    static void InstallTouchPopupView(TouchPopupViewFactory factory);

    MainPageLogic& Logic() { return *logic_; }
    // Null without an installed touch popup view.
    TouchPopup* Popup() const { return popup_.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    // Follows the window's visibility and minimised state.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTapped();
    void OnRightTapped();
    void grdMain_ManipulationCompleted(SwipeAction action);

    std::shared_ptr<QtContainerView> grdMain_;
    std::shared_ptr<MainPageLogic> logic_;
    QPointer<QWidget> window_;
    std::unique_ptr<IPageSettings> settings_;
    std::shared_ptr<TouchPopup> popup_;
    PageGestures* gestures_ = nullptr;
    bool loaded_ = false;
};

}  // namespace lumora
