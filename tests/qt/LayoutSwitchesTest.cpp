/*
 * Switches between two layouts hundreds of times, with real renderers in an offscreen window, to
 * find renderers or widgets that outlive their layout. Switch builds the next grid, shows it and
 * then removes the one before, which it remembers in previous_; ClearAll removes the last one and
 * waits for the renderers to end. LayoutHelper works on views installed for the whole process, so
 * the fixture installs them at the start and replaces them with empty ones at the end. Media is
 * stored encrypted under the key that the configuration gives the player.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UserControls/DevicePosition.h"
#include "UserControls/ItemRenderer.h"
#include "UserControls/RendererRegistration.h"
#include "download/ContentFiles.h"
#include "download/EncryptionDecryptionHelper.h"
#include "fakecms/FakeCmsServer.h"
#include "fakecms/OutsideServiceEndpoints.h"
#include "fakecms/SampleCustomer.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/qt/QtDispatcher.h"
#include "player/LayoutHelper.h"
#include "player/qt/QtContainerView.h"
#include "player/qt/QtRendererFactory.h"
#include "player/qt/QtTransitionRunner.h"
#include "records/SQLiteHelper.h"
#include "support/TestAppContext.h"
#include "support/TestApplication.h"

namespace lumora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both are 16 bytes: a key for AES-128, and an initialisation vector of one AES block.
// Configuration and Store have to use the same pair, or the stored files could not be decrypted.
constexpr const char* kKey = "0123456789abcdef";
constexpr const char* kIv = "fedcba9876543210";

std::map<std::string, std::string> Configuration(const fakecms::OutsideServiceEndpoints& services) {
    std::map<std::string, std::string> configuration = services.Configuration();
    configuration["ENCRYPTION_PWD"] = kKey;
    configuration["ENCRYPTION_SALT"] = kIv;
    return configuration;
}

// Without a text the id stands in for it, so an image with id 101 names the file stored as "101".
// The one-second durations let a region reach its next item within the longest pause in Switch.
MediaContent Item(std::int32_t id, MediaContentType kind, std::string text = {}) {
    MediaContent item;
    item.ContentId = id;
    item.ContentType = kind;
    item.ContentText = text.empty() ? std::to_string(id) : std::move(text);
    item.ContentDuration = 1;
    item.NumberOfItems = 3;
    item.AutoScrollDurationInSeconds = 1;
    return item;
}

// The fixed size makes a grid of four columns and two rows on a scale of 100, which is why the
// callers use lefts of 0, 25, 50 and 75 and tops of 0 and 50.
PlayerRegion Region(std::int32_t id, double left, double top, std::vector<MediaContent> items) {
    PlayerRegion region;
    region.RegionId = id;
    region.LeftPosition = left;
    region.TopPosition = top;
    region.Width = 25;
    region.Height = 50;
    region.Content = std::move(items);
    return region;
}

// The real renderers, transitions and views in a shown offscreen window, the outside services and a
// web page on a fake server, and stored media of every kind the player keeps.
class LayoutSwitchesTest : public ::testing::Test {
protected:
    LayoutSwitchesTest() {
        // Without a position source the widgets cannot depend on where the machine stands.
        DevicePosition::SetSourceFactory([](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
        // The stored size matches the host window below; change both together.
        SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_APP_WIDTH, 320.0);
        SettingsHelper::SaveLocalStorageValue(LumConstants::SETTING_APP_HEIGHT, 180.0);
        SQLiteHelper::Initialize();
        server.SetReply("GET", "/page\\.html",
                        fakecms::Reply{200, "<html><body><h1>Offers</h1></body></html>", "text/html", {}});
        Store("101", fakecms::SampleMediaFile("welcome.png"));
        Store("102", fakecms::SampleMediaFile("sample-video.avi"));
        Store("103", fakecms::SampleMediaFile("brochure.pdf"));
        Store("104", fakecms::SampleMediaFile("menu.png"));
        // Written as plain bytes, unlike the stored content, because the stream item opens it by
        // its file URL.
        std::ofstream(stream_, std::ios::binary) << fakecms::SampleMediaFile("sample-video.avi");
        host.resize(320, 180);
        host.show();
        root = QtContainerView::CreateIn(&host);
        // The factory is filled before LayoutHelper receives it, so the first layout already finds
        // every renderer.
        RegisterRenderers(*factory);
        LayoutHelper::Install({factory, std::make_shared<QtTransitionRunner>(), nullptr, nullptr});
    }

    // The contents are cleared while the real views are still installed. Then the views are
    // dropped, since LayoutHelper outlives this fixture, and the event loop and the log get time
    // to finish before the members go.
    ~LayoutSwitchesTest() override {
        LayoutHelper::ClearLayoutContents();
        LayoutHelper::Install(PlaybackViews{});
        root->ClearChildren();
        QTest::qWait(20);
        LogHelper::WaitUntilIdle();
        DevicePosition::SetSourceFactory(DevicePosition::PlatformSource());
    }

    static void Store(const std::string& name, const std::string& bytes) {
        std::ofstream(ContentFiles::Folder() / name, std::ios::binary)
            << EncryptionDecryptionHelper::EncryptAesCBC(kKey, kIv, bytes);
    }

    // A picture and a video beside a clock, a calendar, the weather and a PDF; or a picture and a
    // stream beside a web page, the three feeds and the office documents (not converted here).
    PlayerLayout Layout(bool lobby) const {
        PlayerLayout layout;
        // Switch puts the same ids into the schedule entry by the same even or odd rule, so the
        // two places must agree.
        layout.LayoutId = lobby ? 11 : 12;
        layout.AspectRatio = "16:9";
        const std::string base = server.BaseUrl();
        const std::string streamUrl = QUrl::fromLocalFile(QString::fromStdString(stream_.string())).toString().toStdString();
        if (lobby) {
            layout.Regions = std::vector<PlayerRegion>{
                Region(1, 0, 0, {Item(101, MediaContentType::Image), Item(102, MediaContentType::Video)}),
                Region(2, 25, 0, {Item(105, MediaContentType::WidgetClock)}),
                Region(3, 50, 0, {Item(106, MediaContentType::WidgetCalendar)}),
                Region(4, 75, 0, {Item(107, MediaContentType::WidgetWeather)}),
                Region(5, 0, 50, {Item(103, MediaContentType::PDF)})};
        } else {
            layout.Regions = std::vector<PlayerRegion>{
                Region(1, 0, 0, {Item(104, MediaContentType::Image), Item(108, MediaContentType::Stream, streamUrl)}),
                Region(2, 25, 0, {Item(109, MediaContentType::WebURL, base + "/page.html")}),
                Region(3, 50, 0, {Item(110, MediaContentType::RSS, base + "/feeds/news.xml")}),
                Region(4, 75, 0, {Item(111, MediaContentType::Twitter, "lumora")}),
                Region(5, 0, 50, {Item(112, MediaContentType::Facebook, "@lumora")}),
                Region(6, 25, 50, {Item(113, MediaContentType::Word), Item(114, MediaContentType::Powerpoint)})};
        }
        return layout;
    }

    // The condition is tested before the clock, so one that already holds returns without running
    // events, and one that comes true during the last pause still counts. QTest::qWait keeps the
    // event loop turning between the checks.
    static bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeout.count()) return false;
            QTest::qWait(5);
        }
        return true;
    }

    // Whether each region of the layout grid holds the renderer of its first item.
    static bool EveryRegionShowsItsItem(IContainerView& grid) {
        // The grid's first child is the display, and the display's children are the regions.
        const auto display = std::dynamic_pointer_cast<IContainerView>(grid.ChildAt(0));
        if (!display) return false;
        for (std::size_t i = 0; i < display->ChildCount(); ++i) {
            const auto region = std::dynamic_pointer_cast<IContainerView>(display->ChildAt(i));
            // Children that are not containers are passed over; a region without children has not
            // shown its item yet.
            if (region && region->ChildCount() == 0) return false;
        }
        return true;
    }

    // Builds the next layout as the schedule does, shows it and clears the one before it. Most switches
    // come while the items still load; every few the items are shown first, and now and then the
    // layout plays long enough for each region to move to its next item.
    void Switch(int number) {
        ScheduledLayout entry;
        entry.layoutId = number % 2 == 0 ? 11 : 12;
        // A period from the past into the far future, so the entry is not bounded near the time of
        // the run.
        entry.startDateTime = "2024-03-15 00:00:00";
        entry.endDateTime = "2099-12-31 23:59:59";
        auto build = LayoutHelper::GetScreenRegionsAsync(root, Layout(number % 2 == 0), entry, false);
        ASSERT_TRUE(WaitUntil([&] { return build.IsCompleted(); }, 10s)) << "switch " << number;
        const std::shared_ptr<IContainerView> grid = build.Result();
        ASSERT_TRUE(grid) << "switch " << number;
        // Multiples of 8 are even, so this wait always falls on layout 11; the same goes for the
        // long pause at multiples of 40.
        if (number % 8 == 0)
            ASSERT_TRUE(WaitUntil([&] { return EveryRegionShowsItsItem(*grid); }, 10s)) << "switch " << number;
        // The new grid is shown before the old one goes, so for a moment two layouts are alive.
        grid->SetVisible(true);
        if (previous_) {
            LayoutHelper::ClearLayoutGrid(previous_);
            root->RemoveChild(*previous_);
        }
        previous_ = grid;
        // 1200 ms is longer than the one-second items, so the region with a picture and a video
        // has time to move on; 10 ms usually cuts loading short.
        QTest::qWait(number % 40 == 0 ? 1200 : 10);
    }

    // Clears the playing layout and waits until its renderers and widgets are gone (a renderer may
    // wait for the time-out of a load under way).
    void ClearAll() {
        LayoutHelper::ClearLayoutContents();
        // The exchange empties previous_ first, while its temporary result keeps the grid alive
        // until RemoveChild has returned.
        if (previous_) root->RemoveChild(*std::exchange(previous_, nullptr));
        // The result is not checked here; the test compares the live count itself after each call.
        WaitUntil([] { return ItemRenderer::LiveCount() == 0; }, 30s);
        QTest::qWait(50);
        // Objects given to deleteLater go only when this event is delivered, so it is sent
        // explicitly before widgets are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The order of these members is part of the set-up: widgets need the application, the
    // endpoints need the server, the context needs the endpoints, and stream_ asks for the content
    // folder. They are destroyed in reverse.
    TestApplication application;
    platform::QtDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    fakecms::FakeCmsServer server;
    fakecms::OutsideServiceEndpoints services{server};
    TestAppContext context{Configuration(services)};
    // A fixed connected state, so the result does not depend on the machine's own network.
    ScopedNetworkState network{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"}, std::vector<HostName>{})};
    QWidget host;
    std::shared_ptr<QtContainerView> root;
    std::shared_ptr<QtRendererFactory> factory = std::make_shared<QtRendererFactory>();

private:
    fs::path stream_ = ContentFiles::Folder().parent_path() / "live.avi";
    std::shared_ptr<IContainerView> previous_;
};

TEST_F(LayoutSwitchesTest, HundredsOfSwitchesLeaveNoRendererOrWidgetBehind) {
    constexpr int kWarmUp = 10;
    constexpr int kSwitches = 200;
    for (int number = 0; number < kWarmUp; ++number) ASSERT_NO_FATAL_FAILURE(Switch(number));
    ClearAll();
    ASSERT_EQ(ItemRenderer::LiveCount(), 0u);
    // Counted after ten switches and a full clear, so widgets that are created once and then stay
    // belong to the baseline and are not taken for leaks.
    const auto widgetsAfterWarmUp = QApplication::allWidgets().size();

    // The layouts hold 6 and 8 items, so one renderer for each item of both would make 14. The
    // limit of 24 lies above that, but renderers piling up from switch to switch would soon pass
    // it.
    for (int number = kWarmUp; number < kWarmUp + kSwitches; ++number) {
        ASSERT_NO_FATAL_FAILURE(Switch(number));
        // The old layout's renderers go with it: two layouts at most are alive at any time.
        ASSERT_LE(ItemRenderer::LiveCount(), 24u) << "switch " << number;
    }
    ClearAll();
    EXPECT_EQ(ItemRenderer::LiveCount(), 0u);
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsAfterWarmUp);
}

}  // namespace
}  // namespace lumora::testing
