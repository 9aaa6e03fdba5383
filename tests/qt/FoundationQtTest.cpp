/*
 * Tests the Qt side of the foundation utilities: toasts, parking the idle mouse pointer, screen
 * size, brushes, network state and reading feed HTML. The fixture installs the Qt services behind
 * the general utility calls, so a test calls the utility and then inspects the resulting Qt
 * objects. Since the services and the pointer's state are shared by the process, they are put back
 * after use. The HTML functions work on plain strings and are tested without an application.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <thread>

#include "foundation/LumUtilityUi.h"
#include "foundation/SettingsHelper.h"
#include "foundation/SystemNetworkState.h"
#include "foundation/qt/LumUtilityBrush.h"
#include "foundation/qt/LumUtilityHtml.h"
#include "foundation/qt/QtCursorParking.h"
#include "foundation/qt/QtNetworkState.h"
#include "foundation/qt/QtUiServices.h"
#include "foundation/qt/ToastNotification.h"
#include "support/TestApplication.h"
#include "support/TestAppContext.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

class FoundationQtTest : public ::testing::Test {
protected:
    FoundationQtTest() { UiServices::Install(services); }
    // Nothing of one application object may reach the next test's.
    ~FoundationQtTest() override {
        // The services are removed first, so that no further toast can be requested through them.
        // The toasts have no parent to delete them and must be gone before the application member
        // is destroyed. The loop runs over a copy of the widget list, so deleting widgets inside
        // it does not disturb it.
        UiServices::Install(nullptr);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<ToastNotification*>(widget) != nullptr) delete widget;
        QCoreApplication::processEvents();
    }

    // Returns visible toasts in no particular order; the pointers stay owned elsewhere.
    static std::vector<ToastNotification*> Toasts() {
        std::vector<ToastNotification*> toasts;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* toast = qobject_cast<ToastNotification*>(widget); toast != nullptr && toast->isVisible())
                toasts.push_back(toast);
        return toasts;
    }

    lumora::testing::TestApplication application;
    testing::TestAppContext context;
    std::shared_ptr<QtUiServices> services = std::make_shared<QtUiServices>();
};

TEST_F(FoundationQtTest, ToastsShowFromAnyThreadWithoutStealingTheFocus) {
    LumUtility::ShowToast("Lumora", "App upgrade started...");
    // Widgets may only be created on the application's thread, so the toast asked for here appears
    // when that thread processes its events. Joining first makes sure that the request has been
    // made by then.
    std::thread([] { LumUtility::ShowToast("Lumora", "Requested app not available"); }).join();
    QCoreApplication::processEvents();

    auto toasts = Toasts();
    ASSERT_EQ(toasts.size(), 2u);
    // Qt does not promise an order of top-level widgets, so sorting by text makes the indexes
    // below reliable.
    std::ranges::sort(toasts, {}, &ToastNotification::Text);
    EXPECT_EQ(toasts[0]->Title(), "Lumora");
    EXPECT_EQ(toasts[0]->Text(), "App upgrade started...");
    EXPECT_EQ(toasts[1]->Title(), "Lumora");
    EXPECT_EQ(toasts[1]->Text(), "Requested app not available");
    EXPECT_TRUE(toasts[0]->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(toasts[0]->geometry().intersects(toasts[1]->geometry()));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(toasts[1]->geometry()));
}

TEST_F(FoundationQtTest, IdlePointerIsParkedAtTheRightEdgeAndShownAgainOnMovement) {
    QWidget window;
    window.setGeometry(0, 0, 400, 300);
    window.show();
    QCursor::setPos(50, 60);

    LumUtility::StartCursorVisibilityTimer();
    QTimer* timer = QtCursorParking::timerCursorVisibility();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->intervalAsDuration(), 3000ms);

    // The tick is called directly instead of waiting three seconds. It stores the position 50, 60
    // and then moves the pointer to the middle of the right edge: x = 400 and y = 300 / 2 = 150 in
    // the window.
    QtCursorParking::TimerCursorVisibility_Tick();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue("MouseCursorX")), "50");
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue("MouseCursorY")), "60");
    const QPoint parked = window.windowHandle()->mapToGlobal(QPoint(400, 150));
    EXPECT_EQ(QCursor::pos(), parked);
    EXPECT_TRUE(QtCursorParking::IsCursorHidden());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);

    // Parking moves the pointer and so can cause a movement report itself. A report at the parked
    // point must therefore not show the cursor again; one from elsewhere does, and it restarts the
    // timer.
    QtCursorParking::PointerMoved(parked);
    EXPECT_TRUE(QtCursorParking::IsCursorHidden());
    QtCursorParking::PointerMoved(QPoint(10, 10));
    EXPECT_FALSE(QtCursorParking::IsCursorHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(timer->isActive());

    // Stops the timer that the movement restarted, so it is not left running when the test ends.
    QtCursorParking::RestoreCursor();
    EXPECT_FALSE(timer->isActive());
    QCoreApplication::processEvents();
}

TEST_F(FoundationQtTest, WithoutAStoredSizeTheScreenInRawPixels) {
    // A stored width without a height does not count as a size. Qt gives the screen geometry in
    // logical pixels, so the expected values are multiplied by the pixel ratio: 800 at a ratio of
    // 2 would be 1600.
    SettingsHelper::SaveLocalStorageValue("LumAppWidth", std::string("1920"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const AppDimension size = LumUtility::GetLumAppDimension();
    EXPECT_EQ(size.Width, screen->geometry().width() * screen->devicePixelRatio());
    EXPECT_EQ(size.Height, screen->geometry().height() * screen->devicePixelRatio());
}

TEST_F(FoundationQtTest, BrushOfHexColourText) {
    const auto halfRed = LumUtility::GetSolidColorBrush("#80FF0000");
    ASSERT_TRUE(halfRed);
    EXPECT_EQ(halfRed->style(), Qt::SolidPattern);
    // The alpha value comes first in the text: hexadecimal 80 is 128. Eight zeros still give a
    // brush, a fully transparent one, whereas the three-digit form gives none.
    EXPECT_EQ(halfRed->color(), QColor(255, 0, 0, 128));
    EXPECT_EQ(LumUtility::GetSolidColorBrush("#00000000")->color().alpha(), 0);
    EXPECT_FALSE(LumUtility::GetSolidColorBrush("#FFF"));
}

TEST_F(FoundationQtTest, NetworkStateFallsBackToTheRoutingTableWithoutABackend) {
    QtNetworkState state;
    const auto profile = state.InternetConnectionProfile();
    // The profiles are compared just when Qt has no network backend, because then both must come
    // from the same source. The number of host names has to agree in either case.
    if (!state.HasBackend()) {
        const auto fallback = SystemNetworkState().InternetConnectionProfile();
        ASSERT_EQ(profile.has_value(), fallback.has_value());
        if (profile) {
            EXPECT_EQ(profile->ProfileName, fallback->ProfileName);
        }
    }
    EXPECT_EQ(state.HostNames().size(), SystemNetworkState().HostNames().size());
}

TEST(LumUtilityHtmlTest, FirstImageAddress) {
    // The first image wins, and the tag's case does not matter. A quoted address ends at its
    // quote, while an unquoted one is found only with a space after it: d.png before a space is
    // found, d.png before a line break and e.png before the bracket are not.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<p><IMG SRC='a.png' alt=x></p>", "a.png"},
        {"<img class=\"x\" src=\"https://cdn/b.jpg\"><img src='c.png' >", "https://cdn/b.jpg"},
        {"<img\nsrc = d.png\n/>", ""},
        {"<img\nsrc = d.png />", "d.png"},
        {"<img src=e.png>", ""},
        {"no image", ""},
        {"  \n", ""},
    };
    for (const auto& [html, address] : cases) EXPECT_EQ(LumUtility::FetchImgsFromSource(html), address) << html;
}

TEST(LumUtilityHtmlTest, PlainTextOfFeedHtml) {
    // A br tag becomes a line break, while p tags and white space between two tags vanish; the
    // space between "&" and a tag stays. Entities are decoded before tags are removed, so an
    // escaped script tag disappears as well. A tag that is never closed takes the rest of the text
    // with it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a<br/>b &amp; <b>c</b>", "a\r\nb & c"},
        {"<p>Hello</p>\n  <p>World</p>", "HelloWorld"},
        {"line<BR>next<br />last", "line\r\nnext\r\nlast"},
        {"<b>\xC3\xA9</b><i>\xE4\xB8\xAD</i>", "\xC3\xA9\xE4\xB8\xAD"},
        {"&lt;script&gt;x", "x"},
        {"open <a href=x\nrest", "open "},
        {"", ""},
    };
    for (const auto& [html, text] : cases) EXPECT_EQ(LumUtility::HtmlToPlainText(html), text) << html;
}

}  // namespace
}  // namespace lumora
