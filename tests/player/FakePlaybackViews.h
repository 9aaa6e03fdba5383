/*
 * Declares the in-memory views, renderers, animations and log that playback tests use in place of
 * a screen. One Trace is shared by the containers, renderers, factory and transition runner, so
 * their events end up in one list in the order they happened. A test builds a root container,
 * hands the factory and the runner to the code under test, and then checks the tree, the trace or
 * the captured log. Removed views stay readable for as long as someone holds a pointer to them.
 */
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/LogSink.h"
#include "player/IContainerView.h"
#include "player/IContentRenderer.h"
#include "player/IRendererFactory.h"
#include "player/ITransitionRunner.h"

namespace lumora::testing {

// What the fake views did, one line each, prefixed by the server-offset time "HH:mm:ss.mmm".
class Trace {
public:
    void Add(const std::string& event);
    // Returns a copy, so the result does not change when more events are added.
    std::vector<std::string> Lines() const { return lines_; }
    // The lines that contain the text.
    std::vector<std::string> Matching(const std::string& text) const;
    // Drops earlier events, so that a later check sees just what happened after this point.
    void Clear() { lines_.clear(); }

private:
    // Kept in the order of the Add() calls; nothing sorts them by their time prefix.
    std::vector<std::string> lines_;
};

// Holds the state that containers and renderers have in common. The virtual base matters because
// both derived classes also implement another view interface: where that interface derives
// virtually from IView too, there is a single IView part and these overrides serve both sides.
class FakeView : public virtual IView {
public:
    void SetRect(const ViewRect& rect) override { rect_ = rect; }
    ViewRect Rect() const override { return rect_; }
    void SetVisible(bool visible) override { visible_ = visible; }
    bool IsVisible() const override { return visible_; }
    void SetOpacity(double opacity) override { opacity_ = opacity; }
    double Opacity() const override { return opacity_; }
    void SetOffset(double x, double y) override { offset_ = {x, y}; }
    std::pair<double, double> Offset() const { return offset_; }

    // How the trace names the view.
    virtual std::string Label() const = 0;
    // Taken off the screen by its parent.
    virtual void Detach() { removed_ = true; }
    // Once set, this stays true; appending the view to a container again would not reset it.
    bool IsRemoved() const { return removed_; }

private:
    ViewRect rect_;
    // A new view is visible, fully opaque and not shifted until someone sets it otherwise.
    bool visible_ = true;
    double opacity_ = 1;
    std::pair<double, double> offset_{0, 0};
    bool removed_ = false;
};

// A container owns its children jointly with whoever else holds them. It traces nothing itself; it
// passes the trace on to the containers it creates.
class FakeContainerView final : public FakeView, public IContainerView {
public:
    explicit FakeContainerView(std::shared_ptr<Trace> trace) : trace_(std::move(trace)) {}

    void SetName(const std::string& name) override { name_ = name; }
    std::string Name() const override { return name_; }
    void SetBackgroundColor(std::optional<ArgbColor> color) override { backgroundColor_ = color; }
    std::optional<ArgbColor> BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundImage(std::optional<ViewImage> image, double opacity) override;
    const std::optional<ViewImage>& BackgroundImage() const { return backgroundImage_; }
    double BackgroundImageOpacity() const { return backgroundImageOpacity_; }

    std::size_t ChildCount() const override { return children_.size(); }
    // Throws when the index is out of range, as RemoveChildAt() and ContainerAt() do.
    std::shared_ptr<IView> ChildAt(std::size_t index) const override { return children_.at(index); }
    std::shared_ptr<IContainerView> AddContainer() override;
    void RemoveChildAt(std::size_t index) override;
    void RemoveChild(const IView& child) override;
    void ClearChildren() override;

    // Adds a view made elsewhere, which is how FakeRendererFactory places its renderers. Neither
    // the trace nor the child's removed flag is touched.
    void Append(std::shared_ptr<FakeView> child) { children_.push_back(std::move(child)); }
    std::shared_ptr<FakeContainerView> ContainerAt(std::size_t index) const;
    // The labels of the children, a collapsed one in brackets: "5 [6]".
    std::string Describe() const;
    // With SetName("11") the label is "region 11"; without a name it is "grid".
    std::string Label() const override { return name_.empty() ? "grid" : "region " + name_; }
    void Detach() override;

private:
    std::shared_ptr<Trace> trace_;
    std::string name_;
    std::optional<ArgbColor> backgroundColor_;
    std::optional<ViewImage> backgroundImage_;
    double backgroundImageOpacity_ = 1;
    // In the order of insertion, so index 0 is the child that was added first. Removing a child
    // moves the later ones down by one index.
    std::vector<std::shared_ptr<FakeView>> children_;
};

// Shows nothing; it remembers its parameters, counts its loads and traces its life.
// SetParameters() has to come before LoadAsync(), which takes both the content id and the failure
// callback from the parameters.
class FakeRenderer final : public FakeView, public IContentRenderer {
public:
    // Items whose content id is in failingContent report ContentNotPlayedException when loaded.
    FakeRenderer(RendererClass rendererClass, std::shared_ptr<Trace> trace,
                 std::shared_ptr<const std::set<std::int32_t>> failingContent)
        : rendererClass_(rendererClass), trace_(std::move(trace)), failingContent_(std::move(failingContent)) {}

    void SetParameters(const RendererParameters& parameters) override;
    platform::Task<void> LoadAsync() override;

    RendererClass Class() const { return rendererClass_; }
    const RendererParameters& Parameters() const { return parameters_; }
    int LoadCount() const { return loadCount_; }
    // The trace and Describe() name a renderer by its content id alone, so two renderers of the
    // same item look alike there.
    std::string Label() const override { return std::to_string(parameters_.Content.ContentId); }
    void Detach() override;

private:
    RendererClass rendererClass_;
    std::shared_ptr<Trace> trace_;
    // The set is shared with the factory and read at load time, so an id added after the renderer
    // was created still makes its next load fail. The renderer itself can't change the set.
    std::shared_ptr<const std::set<std::int32_t>> failingContent_;
    RendererParameters parameters_;
    int loadCount_ = 0;
};

// Creates fake renderers and keeps every one it made.
class FakeRendererFactory final : public IRendererFactory {
public:
    explicit FakeRendererFactory(std::shared_ptr<Trace> trace) : trace_(std::move(trace)) {}

    // Returns null when the region is not a FakeContainerView; nothing is created or kept in that
    // case.
    std::shared_ptr<IContentRenderer> Create(RendererClass rendererClass, IContainerView& region) override;

    // Renderers of these content ids report ContentNotPlayedException from their load operation.
    std::shared_ptr<std::set<std::int32_t>> failingContent = std::make_shared<std::set<std::int32_t>>();
    const std::vector<std::shared_ptr<FakeRenderer>>& Created() const { return created_; }

private:
    std::shared_ptr<Trace> trace_;
    // In the order of creation. These pointers keep renderers alive after their region has dropped
    // them, so a test can still read their load count or removed flag.
    std::vector<std::shared_ptr<FakeRenderer>> created_;
};

// Runs each animation over its duration in virtual time and traces it.
class FakeTransitionRunner final : public ITransitionRunner {
public:
    explicit FakeTransitionRunner(std::shared_ptr<Trace> trace) : trace_(std::move(trace)) {}

    platform::Task<void> AnimateOffsetAsync(IView& view, double x, double y, std::chrono::milliseconds duration,
                                            TransitionEasing easing) override;
    platform::Task<void> AnimateOpacityAsync(IView& view, double opacity, std::chrono::milliseconds duration,
                                             TransitionEasing easing) override;

private:
    std::shared_ptr<Trace> trace_;
};

// Keeps every log line.
class LogCapture final : public LogSink {
public:
    void AddLog(const std::string& logText) override;
    // Device errors are dropped and GetLog() stays empty; captured lines can be reached through
    // Contains() and Count() only.
    void AddDeviceError(const DeviceError&) override {}
    std::vector<LogData> GetLog() override { return {}; }
    // Whether a line contains the text.
    bool Contains(const std::string& text) const;
    // How many lines contain the text.
    std::size_t Count(const std::string& text) const;

private:
    // Guards lines_, so logging and checking may happen on different threads. It is mutable
    // because the const queries lock it too.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace lumora::testing
