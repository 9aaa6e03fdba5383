/*
 * Wraps another renderer factory and puts an event filter on the widget of each Qt renderer it
 * makes, so that shows and the first paint are noted without any change to the renderers. The
 * filters and the recorder share one record, which lives on until the last of them is gone.
 */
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
    ShowWatcher(QWidget* widget, std::size_t region, std::shared_ptr<SwitchRecorder::Record> record)
        : QObject(widget), region_(region), record_(std::move(record)) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A widget that is hidden and shown again adds another entry.
        if (event->type() == QEvent::Show) record_->shown.push_back({region_, LumExtensions::ServerNow()});
        if (event->type() == QEvent::Paint && !record_->firstPaint) record_->firstPaint = std::chrono::steady_clock::now();
        return QObject::eventFilter(watched, event);
    }

private:
    std::size_t region_;
    std::shared_ptr<SwitchRecorder::Record> record_;
};

}  // namespace

std::shared_ptr<IContentRenderer> SwitchRecorder::Create(RendererClass rendererClass, IContainerView& region) {
    auto renderer = factory_->Create(rendererClass, region);
    const auto& timers = LayoutHelper::RegionTimers();
    for (std::size_t index = 0; index < timers.size(); ++index) {
        // Regions are matched by address; a renderer whose region has no timer is returned
        // unwatched.
        if (timers[index]->GridRegion.get() != &region) continue;
        if (auto* view = dynamic_cast<QtContentRenderer*>(renderer.get()))
            new ShowWatcher(view->Widget(), index, record_);
    }
    return renderer;
}

}  // namespace lumora
