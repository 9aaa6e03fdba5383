/*
 * Sets up and drives the environment in which the feed tests show a renderer: log capture, network
 * state, host window and root container. ShowRenderer follows the path from an item to a loaded
 * renderer by way of the renderer mapping and the factory. After that, tests move virtual time and
 * let pending work finish with Advance and Settle. Failures that a renderer reports collect in a
 * list shared with its callback.
 */
#include "qt/FeedFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <set>

#include "UserControls/RendererRegistration.h"
#include "foundation/LogHelper.h"
#include "foundation/LumExtensions.h"

namespace lumora::testing {

FeedFixture::FeedFixture() {
    LogHelper::InstallSink(logs);
    SetNetwork(true);
    host.resize(320, 180);
    host.show();
    root = QtContainerView::CreateIn(&host);
    RegisterRenderers(factory);
}

FeedFixture::~FeedFixture() {
    // The renderers go first, while the dispatcher, server and context members still exist, and
    // Settle runs what their removal leaves behind. The log is drained before its sink is taken
    // out.
    root->ClearChildren();
    Settle();
    LogHelper::WaitUntilIdle();
    LogHelper::InstallSink(nullptr);
}

MediaContent FeedFixture::Item(MediaContentType kind, std::int32_t contentId, const std::string& text,
                               std::optional<std::int32_t> numberOfItems, std::optional<std::int32_t> seconds) {
    MediaContent content;
    content.ContentId = contentId;
    content.ContentType = kind;
    content.ContentText = text;
    // An empty count or duration is passed on as empty, which leaves the default to the renderer.
    content.NumberOfItems = numberOfItems;
    content.AutoScrollDurationInSeconds = seconds;
    return content;
}

std::shared_ptr<IContentRenderer> FeedFixture::ShowRenderer(const MediaContent& item,
                                                           std::chrono::milliseconds startedAgo,
                                                           std::chrono::milliseconds loadAfter) {
    const auto rendererClass = RendererMapping::RendererClassFor(item.ContentType);
    if (!rendererClass) return nullptr;
    auto renderer = factory.Create(*rendererClass, *root);
    if (!renderer) return nullptr;
    // The placement is fixed before loadAfter passes. With startedAgo at 5 s and loadAfter at 2 s,
    // the item is 7 s past its start when it loads.
    const platform::LocalTime now = LumExtensions::ServerNow();
    const RendererMapping::ItemPlacement placement{false, now - startedAgo, true,
                                                   ContentContainerInfo{item.ContentId, 7, 320, 180}, now};
    RendererParameters parameters = RendererMapping::ParametersFor(*rendererClass, item, placement);
    // The callback holds the list itself, not the fixture, so the list lives as long as a renderer
    // can report to it.
    parameters.ReportFailure = [reported = reported_](const std::exception& failure) {
        reported->push_back(failure.what());
    };
    renderer->SetParameters(parameters);
    QCoreApplication::processEvents();
    if (loadAfter.count() > 0) dispatcher.AdvanceBy(loadAfter);
    if (RendererMapping::HasLoadOperation(*rendererClass)) {
        [[maybe_unused]] auto load = renderer->LoadAsync();
    }
    Settle();
    return renderer;
}

void FeedFixture::Settle() {
    // Dispatcher work can post Qt events and the other way round, so one pass may leave work
    // behind. The fixed number of rounds keeps two queues that feed each other from looping
    // forever.
    for (int round = 0; round < 3; ++round) {
        dispatcher.RunUntilIdle();
        QCoreApplication::processEvents();
    }
}

void FeedFixture::Advance(std::chrono::milliseconds by) {
    dispatcher.AdvanceBy(by);
    Settle();
}

void FeedFixture::SetNetwork(bool available) {
    std::optional<ConnectionProfile> profile;
    if (available) profile = ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, "eth0"};
    // The old scope must end before the new one begins. A plain assignment would build the new
    // object first and run the old one's destructor after it.
    network.reset();
    network = std::make_unique<ScopedNetworkState>(std::make_shared<FixedNetworkState>(profile, std::vector<HostName>{}));
}

void FeedFixture::UseConfiguration(std::map<std::string, std::string> configuration) {
    context.reset();
    context = std::make_unique<TestAppContext>(std::move(configuration));
}

void FeedFixture::RaiseNetworkChanged() {
    NetworkUtility::NetworkStatusChanged().Invoke();
    Settle();
}

bool FeedFixture::Logged(const std::string& fragment) const {
    // Waits for pending log entries; otherwise a false result could just mean that the text had
    // not arrived yet.
    LogHelper::WaitUntilIdle();
    return logs->Contains(fragment);
}

bool FeedFixture::HasInk(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y));
            // Two colours are still taken for a bare background, the third one counts as content.
            // Checking every second pixel in both directions keeps the scan short.
            if (colours.size() > 2) return true;
        }
    return false;
}

}  // namespace lumora::testing
