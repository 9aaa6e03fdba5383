/*
 * Subscribes a feed renderer to network changes and content updates from Loaded to Unloaded,
 * passes both on through PostTo, and computes durations in milliseconds.
 */
#include "UserControls/FeedControl.h"

#include "foundation/LumEventListner.h"
#include "foundation/LumExtensions.h"
#include "foundation/NetworkUtility.h"

namespace lumora {

namespace {

constexpr double kDefaultStepSeconds = 10;

}  // namespace

void FeedControl::Loaded() {
    const auto post = PostTo<FeedControl>();
    Subscribe(NetworkUtility::NetworkStatusChanged(),
              [post] { post([](FeedControl& self) { self.NetworkInformation_NetworkStatusChanged(); }); });
    Subscribe(LumEventListner::ContentJsonUpdated(), [post](const ContentUpdatedEventArgs& args) {
        if (!args.LayoutContent.result) return;
        // The content is copied into the posted call, which can run after the event's arguments
        // are gone.
        post([content = *args.LayoutContent.result](FeedControl& self) {
            // Updates for other items arrive here too and are dropped by their id.
            if (content.contentId == self.Container().ContentId) self.LumEventListner_ContentJsonUpdated(content);
        });
    });
}

void FeedControl::Unloaded() { Unsubscribe(); }

double FeedControl::StepMilliseconds(const std::optional<std::int32_t>& seconds) {
    // 15 gives 15000; an absent value, 0 or -3 gives 10000.
    return (seconds && *seconds > 0 ? *seconds : kDefaultStepSeconds) * 1000.0;
}

double FeedControl::MillisecondsSince(platform::LocalTime moment) {
    return std::chrono::duration<double, std::milli>(LumExtensions::ServerNow() - moment).count();
}

}  // namespace lumora
