/*
 * Turns a renderer class into a view placed in a region. Create checks that the region is a Qt
 * container, runs the registered creator or falls back to a blank view, and appends the result to
 * the region before returning it. A wrong region, a creator that throws and a creator that returns
 * null all give the caller a null pointer and leave the region's children as they were.
 */
#include "player/qt/QtRendererFactory.h"

#include <exception>
#include <string>
#include <utility>

#include "foundation/LogHelper.h"
#include "player/qt/QtContainerView.h"

namespace lumora {

namespace {

std::string NameOf(RendererClass rendererClass) {
    switch (rendererClass) {
        case RendererClass::AdPlaceholderControl: return "AdPlaceholderControl";
        case RendererClass::ImageControl: return "ImageControl";
        case RendererClass::VideoControl: return "VideoControl";
        case RendererClass::RSSFeedControl: return "RSSFeedControl";
        case RendererClass::FacebookFeedControl: return "FacebookFeedControl";
        case RendererClass::TwitterFeedControl: return "TwitterFeedControl";
        case RendererClass::PdfControl: return "PdfControl";
        case RendererClass::WebControl: return "WebControl";
        case RendererClass::ClockControl: return "ClockControl";
        case RendererClass::CalendarControl: return "CalendarControl";
        case RendererClass::WeatherControl: return "WeatherControl";
        case RendererClass::WordControl: return "WordControl";
        case RendererClass::PPTControl: return "PPTControl";
        case RendererClass::HdmiControl: return "HdmiControl";
    }
    // Reached by a value outside the enumerators, such as one cast from a number: 99 gives
    // "renderer class 99", so the log still tells which it was.
    return "renderer class " + std::to_string(static_cast<int>(rendererClass));
}

// The view of a class that has no renderer yet: an empty, transparent area.
class BlankRenderer final : public QtContentRenderer {
public:
    BlankRenderer() : QtContentRenderer(new QWidget) {}

    void SetParameters(const RendererParameters&) override {}
    platform::Task<void> LoadAsync() override { co_return; }
};

}  // namespace

void QtRendererFactory::Register(RendererClass rendererClass, Creator creator) {
    // Registering a class again replaces its earlier creator; views already created stay as they
    // are.
    creators_[rendererClass] = std::move(creator);
}

std::shared_ptr<IContentRenderer> QtRendererFactory::Create(RendererClass rendererClass, IContainerView& region) {
    // Append exists only on the Qt container, not on the interface. Checking first avoids creating
    // a renderer that could not be placed.
    auto* container = dynamic_cast<QtContainerView*>(&region);
    if (container == nullptr) {
        LogHelper::LogMessage("QtRendererFactory.Create: the region of " + NameOf(rendererClass) +
                              " is no Qt container view");
        return nullptr;
    }
    std::shared_ptr<QtContentRenderer> renderer;
    try {
        const auto creator = creators_.find(rendererClass);
        // An empty creator that was registered throws std::bad_function_call when called, which
        // the handler below logs like any other failure; it does not lead to the blank view.
        renderer = creator != creators_.end() ? creator->second() : CreateBlank(rendererClass);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "QtRendererFactory.Create => " + NameOf(rendererClass));
        return nullptr;
    }
    if (!renderer) return nullptr;
    // The region now shares ownership with the caller, so the renderer lives on in it when the
    // returned pointer is dropped. It is placed before the caller sets its parameters or loads it.
    container->Append(renderer);
    return renderer;
}

std::shared_ptr<QtContentRenderer> QtRendererFactory::CreateBlank(RendererClass rendererClass) {
    // The insertion succeeds only the first time for a class. The set belongs to this factory, so
    // a second factory would log the class again.
    if (blankClassesLogged_.insert(rendererClass).second) {
        LogHelper::LogMessage("QtRendererFactory.Create: " + NameOf(rendererClass) +
                              " is not available yet; its items show a blank view");
    }
    return std::make_shared<BlankRenderer>();
}

}  // namespace lumora
