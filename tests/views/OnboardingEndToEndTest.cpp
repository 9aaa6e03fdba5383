#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "Views/OnBoardingPage.h"
#include "download/DownloadingHelper.h"
#include "fakecms/SampleCustomer.h"
#include "fakecms/ScheduleEndpoints.h"
#include "foundation/LogHelper.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityIdentity.h"
#include "platform/AppPaths.h"
#include "platform/qt/QtDispatcher.h"
#include "player/App.h"
#include "player/LayoutHelper.h"
#include "player/MainPageLogic.h"
#include "player/qt/AppFrame.h"
#include "player/qt/MainPage.h"
#include "player/qt/QtAppWindow.h"
#include "player/qt/QtRendererFactory.h"
#include "player/qt/QtTransitionRunner.h"
#include "support/TestApplication.h"
#include "support/CapturingLogSink.h"
#include "support/TempFolder.h"
#include "support/TestAppContext.h"
#include "UserControls/RendererRegistration.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

// The mean colour of the part of the image.
QColor MeanColour(const QImage& image, const QRect& part) {
    long red = 0, green = 0, blue = 0, count = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
            ++count;
        }
    }
    return QColor(static_cast<int>(red / count), static_cast<int>(green / count), static_cast<int>(blue / count));
}

int ColourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QImage ImageOf(const std::string& bytes) {
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
}

// A player started from a fresh local folder whose packaged server address points at the fake server
// with the sample customer, and whose configuration names the sample customer code; real views
// offscreen.
class OnboardingEndToEndTest : public ::testing::Test {
protected:
    OnboardingEndToEndTest() {
        LogHelper::InstallSink(logs);
        const fs::path packaged = platform::AppPaths::FindAssetsFolder();
        fs::copy(packaged, assets.Path(), fs::copy_options::recursive);
        std::ofstream(assets.Path() / "Info.txt") << R"({"baseURL": ")" << server.BaseUrl() << R"("})";
        ::setenv("LUMORA_ASSETS", assets.Path().c_str(), 1);
        context = std::make_unique<testing::TestAppContext>(std::map<std::string, std::string>{
            {"ENCRYPTION_PWD", "0123456789abcdef"},
            {"ENCRYPTION_SALT", "fedcba9876543210"},
            {"ONBOARDING_CUSTOMER_CODE", fakecms::SAMPLE_CUSTOMER_CODE}});
        RegisterRenderers(*factory);
        LayoutHelper::Install({factory, std::make_shared<QtTransitionRunner>(), nullptr, nullptr});
        QtAppWindow::InstallOnboardingPage([] { return new OnBoardingPage; });
    }
    ~OnboardingEndToEndTest() override {
        frame.reset();
        QTest::qWait(200);
        QtAppWindow::InstallOnboardingPage(nullptr);
        LayoutHelper::ClearLayoutContents();
        LayoutHelper::Install(PlaybackViews{});
        context.reset();
        ::unsetenv("LUMORA_ASSETS");
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    // The sample customer, its lobby layout playing for the next hours and its device accepted at the
    // first poll.
    void ServeSampleCustomer() {
        const platform::LocalTime now = platform::Clock::Current().LocalNow();
        const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(now)};
        deviceEndpoints = std::make_unique<fakecms::DeviceEndpoints>(fakecms::ServeSampleCustomer(server, today));
        deviceEndpoints->RequireAcceptance({.afterPolls = 0, .afterDelay = std::nullopt});
        Config config = fakecms::DeviceEndpoints::SampleConfig();
        config.weekOffs = std::vector<std::optional<std::string>>{};
        config.panelOnTime = "00:00:00";
        config.panelOffTime = "23:59:59";
        deviceEndpoints->SetConfig(config);
        fakecms::CustomerCatalog catalog = fakecms::SampleCustomer(server.BaseUrl(), today);
        const auto text = [](platform::LocalTime moment) {
            return LumExtensions::ToLumDateTimeString(std::chrono::floor<std::chrono::seconds>(moment));
        };
        LayoutScheduleResult schedule;
        schedule.deviceId = 101;
        schedule.layouts = std::vector<ScheduledLayout>{{71, "Sample week", 11, text(now - 1h), text(now + 2h), 0}};
        schedule.startDateTime = text(now - 1h);
        schedule.endDateTime = text(now + 2h);
        catalog.schedule = schedule;
        scheduleEndpoints = std::make_unique<fakecms::ScheduleEndpoints>(server, catalog);
        server.SetReply("POST", "/analytics/content-download", fakecms::Reply::Json(fakecms::Reply::Envelope(nullptr)));
    }

    MainPage* Main() const { return qobject_cast<MainPage*>(frame->currentWidget()); }

    std::int32_t CurrentLayoutId() const {
        MainPage* page = Main();
        if (page == nullptr) return 0;
        const auto& current = page->Logic().ScheduleMachine().currentLayout();
        return current ? current->layoutId : 0;
    }

    lumora::testing::TestApplication application;
    platform::QtDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    std::shared_ptr<testing::CapturingLogSink> logs = std::make_shared<testing::CapturingLogSink>();
    testing::TempFolder assets;
    fakecms::FakeCmsServer server;
    std::unique_ptr<testing::TestAppContext> context;
    std::shared_ptr<QtRendererFactory> factory = std::make_shared<QtRendererFactory>();
    std::unique_ptr<fakecms::DeviceEndpoints> deviceEndpoints;
    std::unique_ptr<fakecms::ScheduleEndpoints> scheduleEndpoints;
    std::unique_ptr<AppFrame> frame = std::make_unique<AppFrame>();
};

TEST_F(OnboardingEndToEndTest, AFreshDeviceOnboardsByTheCustomerCodeSyncsAndShowsTheFirstLayout) {
    ServeSampleCustomer();
    ASSERT_TRUE(LumUtility::IsOnboardingNeeded());
    App app(std::make_shared<QtAppWindow>(*frame));
    platform::Task<void> launch = app.OnLaunched({"", false});

    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<OnBoardingPage*>(frame->currentWidget()) != nullptr; }, 10s));
    ASSERT_TRUE(WaitUntil([&] { return Main() != nullptr; }, 60s));
    EXPECT_EQ(deviceEndpoints->Registrations().size(), 1u);
    EXPECT_EQ(LumUtility::GetCustomerID(), 7);
    EXPECT_FALSE(LumUtility::IsOnboardingNeeded());

    ASSERT_TRUE(WaitUntil([&] { return CurrentLayoutId() == 11; }, 60s));
    EXPECT_FALSE(server.RequestsTo("/schedule/101").empty());
    // The first item of the main region (the left 70 % of the letterboxed layout) is the welcome image,
    // stretched to the region: a part of the region shows what the same part of the image shows.
    const QImage welcomeImage = ImageOf(fakecms::SampleMediaFile("welcome.png"));
    const QRect welcomePart(130, 70, 60, 40);
    const QColor welcome = MeanColour(welcomeImage, welcomePart);
    const QColor background = MeanColour(ImageOf(fakecms::SampleMediaFile("background.jpg")), welcomePart);
    ASSERT_GT(ColourDistance(welcome, background), 40);
    // An item that is still downloading when its turn comes is skipped; once stored it shows at its
    // next turn, at the latest one playlist cycle (20 s) later.
    ASSERT_TRUE(WaitUntil([] { return DownloadingHelper::IsContentFileAlreadyExistAsync("101").has_value(); }, 60s));
    const auto partOfMainRegion = [&](const QImage& screen) {
        const double width = screen.width() * 0.7;
        const double height = screen.width() * 9.0 / 16;
        const double top = (screen.height() - height) / 2;
        const double xScale = width / welcomeImage.width();
        const double yScale = height / welcomeImage.height();
        return QRect(static_cast<int>(welcomePart.x() * xScale), static_cast<int>(top + welcomePart.y() * yScale),
                     static_cast<int>(welcomePart.width() * xScale), static_cast<int>(welcomePart.height() * yScale));
    };
    QImage screen;
    const bool showsWelcome = WaitUntil(
        [&] {
            screen = frame->grab().toImage();
            return ColourDistance(MeanColour(screen, partOfMainRegion(screen)), welcome) <= 30;
        },
        60s);
    EXPECT_TRUE(showsWelcome) << "screen " << screen.width() << "x" << screen.height();
    if (!showsWelcome) screen.save(QString::fromStdString((fs::temp_directory_path() / "onboarding-e2e.png").string()));
}

}  // namespace
}  // namespace lumora
