/*
 * Keeps a view tree in memory and writes what happens to it into a shared trace. The factory
 * appends a renderer to a container; the renderer then traces its creation, its load and its
 * removal under its content id. Removal runs through RemoveChildAt(), which detaches the child
 * and, for a container, the whole subtree. The transition runner traces an animation when it
 * starts and applies the final value when its duration has passed.
 */
#include "player/FakePlaybackViews.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "foundation/EnumConversions.h"
#include "foundation/LumExceptions.h"
#include "foundation/LumExtensions.h"
#include "platform/Clock.h"

namespace lumora::testing {

namespace {

std::string Now() {
    using namespace std::chrono;
    // The time comes from the platform clock, so trace lines follow the time a test sets and can
    // be compared to the millisecond.
    const auto now = LumExtensions::ToLumTime(platform::Clock::Current().LocalNow());
    const auto sinceMidnight = now - floor<days>(now);
    const hh_mm_ss<milliseconds> time{duration_cast<milliseconds>(sinceMidnight)};
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    return text;
}

std::string LabelOf(const IView& view) {
    // IView has no label, and a virtual base can't be cast down with static_cast, hence the
    // dynamic_cast. A view that is not a FakeView is traced as "?".
    const auto* fake = dynamic_cast<const FakeView*>(&view);
    return fake ? fake->Label() : "?";
}

std::string Number(double value) {
    char text[32];
    // %g drops trailing zeros, so 1920.0 is traced as "1920" and 0.5 as "0.5".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

void Trace::Add(const std::string& event) { lines_.push_back(Now() + " " + event); }

std::vector<std::string> Trace::Matching(const std::string& text) const {
    std::vector<std::string> found;
    std::ranges::copy_if(lines_, std::back_inserter(found),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return found;
}

void FakeContainerView::SetBackgroundImage(std::optional<ViewImage> image, double opacity) {
    backgroundImage_ = std::move(image);
    backgroundImageOpacity_ = opacity;
}

std::shared_ptr<IContainerView> FakeContainerView::AddContainer() {
    auto child = std::make_shared<FakeContainerView>(trace_);
    children_.push_back(child);
    return child;
}

void FakeContainerView::RemoveChildAt(std::size_t index) {
    // This copy of the pointer keeps the child alive after the erase, so that Detach() can still
    // be called on it. An index out of range throws here, before anything changes.
    const auto child = children_.at(index);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    child->Detach();
}

void FakeContainerView::RemoveChild(const IView& child) {
    // Children are compared by the address of their IView part, not by label or content. A view
    // that is not a child is ignored.
    const auto found = std::ranges::find_if(children_, [&](const auto& view) {
        return static_cast<const IView*>(view.get()) == &child;
    });
    if (found != children_.end()) RemoveChildAt(static_cast<std::size_t>(found - children_.begin()));
}

// Children go from last to first, so the "remove" lines of several renderers appear in the reverse
// of their order on screen.
void FakeContainerView::ClearChildren() {
    while (!children_.empty()) RemoveChildAt(children_.size() - 1);
}

std::shared_ptr<FakeContainerView> FakeContainerView::ContainerAt(std::size_t index) const {
    // Null when the child is a renderer rather than a container; an index out of range throws.
    return std::dynamic_pointer_cast<FakeContainerView>(children_.at(index));
}

std::string FakeContainerView::Describe() const {
    std::string text;
    for (const auto& child : children_) {
        if (!text.empty()) text += " ";
        text += child->IsVisible() ? child->Label() : "[" + child->Label() + "]";
    }
    return text;
}

void FakeContainerView::Detach() {
    FakeView::Detach();
    ClearChildren();
}

void FakeRenderer::SetParameters(const RendererParameters& parameters) {
    // The parameters must be stored before the trace line is written, because Label() reads the
    // content id from them.
    parameters_ = parameters;
    trace_->Add("create " + Label() + (IsVisible() ? "" : " hidden"));
}

platform::Task<void> FakeRenderer::LoadAsync() {
    ++loadCount_;
    trace_->Add("load " + Label());
    // A failure is reported through the callback, not thrown: the task still completes normally,
    // and the load has already been counted and traced.
    if (failingContent_->contains(parameters_.Content.ContentId) && parameters_.ReportFailure)
        parameters_.ReportFailure(ContentNotPlayedException{});
    co_return;
}

void FakeRenderer::Detach() {
    FakeView::Detach();
    trace_->Add("remove " + Label());
}

std::shared_ptr<IContentRenderer> FakeRendererFactory::Create(RendererClass rendererClass, IContainerView& region) {
    auto* grid = dynamic_cast<FakeContainerView*>(&region);
    if (!grid) return nullptr;
    auto renderer = std::make_shared<FakeRenderer>(rendererClass, trace_, failingContent);
    // The renderer joins the region before its parameters are set, so its label is not meaningful
    // until SetParameters() has run.
    grid->Append(renderer);
    created_.push_back(renderer);
    return renderer;
}

platform::Task<void> FakeTransitionRunner::AnimateOffsetAsync(IView& view, double x, double y,
                                                              std::chrono::milliseconds duration, TransitionEasing) {
    // The line is written at the start, for example "offset 70 to 1920,0 over 500", while the
    // offset changes only after the delay. The view is held by reference across the wait, so the
    // caller must keep it alive until the task ends.
    trace_->Add("offset " + LabelOf(view) + " to " + Number(x) + "," + Number(y) + " over " +
                std::to_string(duration.count()));
    if (duration.count() > 0) co_await platform::Delay(duration);
    view.SetOffset(x, y);
}

platform::Task<void> FakeTransitionRunner::AnimateOpacityAsync(IView& view, double opacity,
                                                               std::chrono::milliseconds duration, TransitionEasing) {
    trace_->Add("opacity " + LabelOf(view) + " to " + Number(opacity) + " over " + std::to_string(duration.count()));
    // A zero duration skips the wait, so the opacity is set without suspending.
    if (duration.count() > 0) co_await platform::Delay(duration);
    view.SetOpacity(opacity);
}

void LogCapture::AddLog(const std::string& logText) {
    std::lock_guard lock(mutex_);
    lines_.push_back(logText);
}

bool LogCapture::Contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(lines_, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::size_t LogCapture::Count(const std::string& text) const {
    std::lock_guard lock(mutex_);
    // Counts lines, not occurrences: a line that holds the text twice counts once.
    return static_cast<std::size_t>(
        std::ranges::count_if(lines_, [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

}  // namespace lumora::testing
