#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fakecms/FakeCmsServer.h"
#include "fakecms/OutsideServiceEndpoints.h"
#include "foundation/NetworkUtility.h"
#include "platform/ManualDispatcher.h"
#include "player/RendererMapping.h"
#include "player/qt/QtContainerView.h"
#include "player/qt/QtRendererFactory.h"
#include "support/CapturingLogSink.h"
#include "support/TestAppContext.h"
#include "support/TestApplication.h"

namespace lumora::testing {

// The feed and widget renderers in virtual time: a manual dispatcher, a context configured for the
// outside services of a fake server on loopback, the network up, and a shown host window of 320 by
// 180 pixels holding the root container view.
class FeedFixture : public ::testing::Test {
protected:
    FeedFixture();
    ~FeedFixture() override;

    // Creates the renderer of the item in the root region, as the playback engine does: its
    // parameters from the item, due startedAgo before now; then, loadAfter later, loads it when it
    // has a load.
    template <typename Renderer>
    std::shared_ptr<Renderer> Show(const MediaContent& item, std::chrono::milliseconds startedAgo = {},
                                   std::chrono::milliseconds loadAfter = {}) {
        return std::dynamic_pointer_cast<Renderer>(ShowRenderer(item, startedAgo, loadAfter));
    }
    std::shared_ptr<IContentRenderer> ShowRenderer(const MediaContent& item, std::chrono::milliseconds startedAgo,
                                                   std::chrono::milliseconds loadAfter);
    // An item of the kind with the text (an address, handle or page id).
    static MediaContent Item(MediaContentType kind, std::int32_t contentId, const std::string& text,
                             std::optional<std::int32_t> numberOfItems = std::nullopt,
                             std::optional<std::int32_t> seconds = std::nullopt);

    // Runs what is due now, the pool work it waits for and the Qt events.
    void Settle();
    // Moves virtual time forward, firing every timer at its moment.
    void Advance(std::chrono::milliseconds by);
    void SetNetwork(bool available);
    // A fresh context with this configuration in place of the outside services' one.
    void UseConfiguration(std::map<std::string, std::string> configuration);
    void RaiseNetworkChanged();

    std::size_t RequestCount(const std::string& path) const { return server.RequestsTo(path).size(); }
    const std::vector<std::string>& Failures() const { return *reported_; }
    bool Logged(const std::string& fragment) const;
    // Whether the widget shows more than its background: text or pictures are painted on it.
    static bool HasInk(QWidget* widget);

    TestApplication application;
    platform::ManualDispatcher dispatcher;
    platform::ScopedCurrentDispatcher currentDispatcher{dispatcher};
    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
    fakecms::FakeCmsServer server;
    fakecms::OutsideServiceEndpoints services{server};
    std::unique_ptr<TestAppContext> context = std::make_unique<TestAppContext>(services.Configuration());
    std::unique_ptr<ScopedNetworkState> network;
    QWidget host;
    std::shared_ptr<QtContainerView> root;
    QtRendererFactory factory;

private:
    std::shared_ptr<std::vector<std::string>> reported_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace lumora::testing
