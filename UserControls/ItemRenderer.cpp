/*
 * Keeps a renderer's parameters, passes its outcomes to the callbacks in them and ends its event
 * subscriptions, at the latest in the destructor. A process-wide atomic count moves with
 * construction and destruction.
 */
#include "UserControls/ItemRenderer.h"

#include <atomic>

#include "foundation/LumExceptions.h"

namespace lumora {

namespace {
std::atomic<std::size_t> liveRenderers{0};
}  // namespace

ItemRenderer::ItemRenderer(QWidget* widget) : QtContentRenderer(widget) { ++liveRenderers; }

ItemRenderer::~ItemRenderer() {
    Unsubscribe();
    --liveRenderers;
}

std::size_t ItemRenderer::LiveCount() { return liveRenderers.load(); }

void ItemRenderer::SetParameters(const RendererParameters& parameters) {
    parameters_ = parameters;
    ApplyParameters(parameters_);
}

void ItemRenderer::ReportFailure(const std::exception_ptr& failure) const {
    if (!failure || !parameters_.ReportFailure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& reason) {
        parameters_.ReportFailure(reason);
    } catch (...) {
        parameters_.ReportFailure(ContentNotPlayedException());
    }
}

void ItemRenderer::ReportOpened() const {
    if (parameters_.ReportOpened) parameters_.ReportOpened();
}

void ItemRenderer::Unsubscribe() {
    // The list is emptied before the first call, so a second Unsubscribe, as from the destructor
    // after Unloaded, finds nothing to remove.
    for (const auto& unsubscribe : std::exchange(unsubscribers_, {})) unsubscribe();
}

}  // namespace lumora
