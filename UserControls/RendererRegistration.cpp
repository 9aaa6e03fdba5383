/*
 * Ties renderer classes to lambdas that make their controls, so that the factory can build a
 * control from the class value alone. Registering builds no control by itself; one comes into
 * being when its lambda is called.
 */
#include "UserControls/RendererRegistration.h"

#include <memory>

#include "UserControls/AdPlaceholderControl.h"
#include "UserControls/CalendarControl.h"
#include "UserControls/ClockControl.h"
#include "UserControls/FacebookFeedControl.h"
#include "UserControls/HdmiControl.h"
#include "UserControls/ImageControl.h"
#include "UserControls/PPTControl.h"
#include "UserControls/PdfControl.h"
#include "UserControls/RSSFeedControl.h"
#include "UserControls/TwitterFeedControl.h"
#include "UserControls/VideoControl.h"
#include "UserControls/WeatherControl.h"
#include "UserControls/WebControl.h"
#include "UserControls/WordControl.h"
#include "player/qt/QtRendererFactory.h"

namespace lumora {

// The lambdas capture nothing and return a new control at each call, so two items of one kind can
// have their own timers and scroll offsets. A further kind needs its include above and its line
// here.
void RegisterRenderers(QtRendererFactory& factory) {
    factory.Register(RendererClass::AdPlaceholderControl, [] { return std::make_shared<AdPlaceholderControl>(); });
    factory.Register(RendererClass::HdmiControl, [] { return std::make_shared<HdmiControl>(); });
    factory.Register(RendererClass::ImageControl, [] { return std::make_shared<ImageControl>(); });
    factory.Register(RendererClass::PPTControl, [] { return std::make_shared<PPTControl>(); });
    factory.Register(RendererClass::PdfControl, [] { return std::make_shared<PdfControl>(); });
    factory.Register(RendererClass::VideoControl, [] { return std::make_shared<VideoControl>(); });
    // Shared ownership is required here: RSSFeedControl calls shared_from_this and weak_from_this
    // while loading, and these work only with a shared owner.
    factory.Register(RendererClass::RSSFeedControl, [] { return std::make_shared<RSSFeedControl>(); });
    factory.Register(RendererClass::TwitterFeedControl, [] { return std::make_shared<TwitterFeedControl>(); });
    factory.Register(RendererClass::ClockControl, [] { return std::make_shared<ClockControl>(); });
    factory.Register(RendererClass::CalendarControl, [] { return std::make_shared<CalendarControl>(); });
    factory.Register(RendererClass::WeatherControl, [] { return std::make_shared<WeatherControl>(); });
    factory.Register(RendererClass::FacebookFeedControl, [] { return std::make_shared<FacebookFeedControl>(); });
    factory.Register(RendererClass::WebControl, [] { return std::make_shared<WebControl>(); });
    factory.Register(RendererClass::WordControl, [] { return std::make_shared<WordControl>(); });
}

}  // namespace lumora
