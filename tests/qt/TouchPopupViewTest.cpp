/*
 * Opens the touch popup over real widgets, by a tap on a main page or through TouchPopup directly,
 * and checks its geometry, its web renderer and the mute state of the device. A factory installed
 * before any page exists records the view it hands out, so popupView is set only once a MainPage
 * has been built. Opening is asynchronous, so the tests wait for IsOpen before they look at the
 * open popup. The factory and the mute state are static and outlive a page, so the fixture resets
 * both.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QWebEngineView>
#include <filesystem>
#include <fstream>

#include "UserControls/TouchPopupView.h"
#include "UserControls/WebControl.h"
#include "foundation/DeviceSound.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "player/App.h"
#include "player/TouchPopup.h"
#include "player/qt/MainPage.h"
#include "qt/QtViewFixture.h"
#include "records/SQLiteHelper.h"

namespace lumora::testing {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

class TouchPopupViewTest : public QtViewFixture {
protected:
    TouchPopupViewTest() {
        SQLiteHelper::Initialize();
        std::filesystem::create_directories(LumUtility::LocalFolder() / "Touch");
        std::ofstream(LumUtility::LocalFolder() / "Touch" / "index.html")
            << "<!DOCTYPE html><html><head><title>touch page</title></head><body>touch</body></html>";
        SettingsHelper::AddSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_URL_KEY, std::string("local://Touch/index.html"), false);
        SettingsHelper::AddSetting(C::SETTING_TOUCHSCREEN_WEBVIEW_NOACTION_TIMEOUT_INSECONDS_KEY, std::int32_t{30}, false);
        // The page gets the shared pointer and popupView merely observes it, so it must not be
        // used after the last owner has let the view go.
        MainPage::InstallTouchPopupView([this](QWidget& page) {
            auto view = std::make_shared<TouchPopupView>(page);
            popupView = view.get();
            return view;
        });
    }
    // The installed lambda captures this fixture, so it has to go before the fixture does. The
    // mute reset keeps a test that stops with its popup open from leaving the next one muted.
    ~TouchPopupViewTest() override {
        MainPage::InstallTouchPopupView(nullptr);
        App::SetMuteValueBeforePopupOpen(std::nullopt);
        DeviceSound::SetIsMuted(false);
    }

    // Delivers press and release synchronously. The release names the left button but lists no
    // button as still held, as Qt reports a real release.
    static void Tap(QWidget& widget, QPointF at) {
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&widget, &event);
        }
    }

    TouchPopupView* popupView = nullptr;
};

TEST_F(TouchPopupViewTest, ATapOnTheMainPageOpensTheTouchPageInThePopupsWebRenderer) {
    MainPage page(&host);
    page.resize(host.size());
    ASSERT_NE(popupView, nullptr);
    Tap(page, {100, 100});
    ASSERT_TRUE(WaitUntil([&] { return popupView->IsOpen(); }));
    EXPECT_EQ(popupView->popupMain()->geometry(), page.rect());
    EXPECT_TRUE(DeviceSound::IsMuted());
    WebControl* web = popupView->ucWebView();
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->IsPopUp);
    EXPECT_FALSE(web->HasInputShield());
    // False is the saved state from before the popup muted the device. It differs from nullopt,
    // which means that nothing is saved.
    EXPECT_EQ(web->MuteValueBeforePopupOpen, false);
    ASSERT_TRUE(WaitUntil([&] { return web->webContentControl() && web->webContentControl()->title() == "touch page"; }, 20s));

    Tap(*popupView->popupMain(), {10, 10});
    EXPECT_TRUE(popupView->IsOpen()) << "a tap in the popup is activity, not a new popup";
    popupView->btnPopupClose()->click();
    EXPECT_FALSE(popupView->IsOpen());
    EXPECT_EQ(popupView->ucWebView(), nullptr);
    EXPECT_FALSE(DeviceSound::IsMuted());
}

TEST_F(TouchPopupViewTest, APageThatGoesWithItsPopupOpenGivesTheDeviceItsSoundBack) {
    {
        MainPage page(&host);
        page.resize(host.size());
        Tap(page, {100, 100});
        ASSERT_TRUE(WaitUntil([&] { return popupView->IsOpen(); }));
        EXPECT_TRUE(DeviceSound::IsMuted());
    }
    // Leaving the block destroyed the page without a click on the close button, so only static
    // state is checked from here on.
    EXPECT_FALSE(DeviceSound::IsMuted());
    EXPECT_EQ(App::MuteValueBeforePopupOpen(), std::nullopt);
}

TEST_F(TouchPopupViewTest, ThePopupFollowsThePagesSizeWithRoomForTheCloseButton) {
    QWidget page(&host);
    page.resize(host.size());
    page.show();
    const auto view = std::make_shared<TouchPopupView>(page);
    const auto popup = std::make_shared<TouchPopup>(view);
    platform::Task<void> open = popup->InitializePopup();
    ASSERT_TRUE(WaitUntil([&] { return open.IsCompleted() && view->IsOpen(); }));
    page.resize(300, 160);
    EXPECT_EQ(view->popupMain()->geometry(), QRect(0, 0, 300, 160));
    // QRect::bottom() is top + height - 1, so a button that ends at the lower edge of a page 160
    // high reports 159. The button is waited for, while the popup itself must follow the resize at
    // once.
    ASSERT_TRUE(WaitUntil([&] { return view->btnPopupClose()->geometry().bottom() == 159; }));
    EXPECT_EQ(view->btnPopupClose()->height(), TouchPopupView::kCloseButtonHeight);
    EXPECT_EQ(view->popupMain()->findChild<QWidget*>("grdWebView")->height(), 160 - TouchPopupView::kCloseButtonHeight);
    popup->ClosePopup();
}

}  // namespace
}  // namespace lumora::testing
