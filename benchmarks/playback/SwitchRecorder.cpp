#include "SwitchRecorder.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "foundation/LumExtensions.h"
#include "player/LayoutHelper.h"
#include "player/qt/QtContentRenderer.h"

namespace lumora {
namespace {

// Lives as a child of the widget it watches.
class ShowWatcher final : public QObject {
public:
    ShowWatcher(QWidget* widget, std::size_t region, std::shared_ptr<std::vector<ShownRenderer>> shown)
        : QObject(widget), region_(region), shown_(std::move(shown)) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) shown_->push_back({region_, LumExtensions::ServerNow()});
        return QObject::eventFilter(watched, event);
    }

private:
    std::size_t region_;
    std::shared_ptr<std::vector<ShownRenderer>> shown_;
};

}  // namespace

std::shared_ptr<IContentRenderer> SwitchRecorder::Create(RendererClass rendererClass, IContainerView& region) {
    auto renderer = factory_->Create(rendererClass, region);
    const auto& timers = LayoutHelper::RegionTimers();
    for (std::size_t index = 0; index < timers.size(); ++index) {
        if (timers[index]->GridRegion.get() != &region) continue;
        if (auto* view = dynamic_cast<QtContentRenderer*>(renderer.get()))
            new ShowWatcher(view->Widget(), index, shown_);
    }
    return renderer;
}

}  // namespace lumora
