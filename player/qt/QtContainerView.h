#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Task.h"
#include "player/IContainerView.h"
#include "player/qt/QtView.h"

namespace lumora {

class ContainerWidget;

// A container view over a widget: a region cell, the layout area or the host of either. Removing a
// child unloads it (a container unloads its own children) and releases its widget.
class QtContainerView final : public QtView<IContainerView>, public std::enable_shared_from_this<QtContainerView> {
public:
    QtContainerView();
    ~QtContainerView() override;

    // A container inside a widget that is no view of the engine (the page that shows the layouts);
    // without a rectangle it fills that widget.
    static std::shared_ptr<QtContainerView> CreateIn(QWidget* parent);

    // Appends a view as the last child, visible; the container keeps it until it is removed.
    template <typename View>
    void Append(const std::shared_ptr<View>& view) {
        AppendChild(view, view);
    }

    void SetName(const std::string& name) override;
    std::string Name() const override { return name_; }
    void SetBackgroundColor(std::optional<ArgbColor> color) override;
    void SetBackgroundImage(std::optional<ViewImage> image, double opacity) override;
    std::size_t ChildCount() const override { return children_.size(); }
    std::shared_ptr<IView> ChildAt(std::size_t index) const override;
    std::shared_ptr<IContainerView> AddContainer() override;
    void RemoveChildAt(std::size_t index) override;
    void RemoveChild(const IView& child) override;
    void ClearChildren() override;

private:
    struct Child {
        std::shared_ptr<IView> view;
        std::shared_ptr<QtViewBase> base;
    };

    void AppendChild(std::shared_ptr<IView> view, std::shared_ptr<QtViewBase> base);
    void Unloaded() override;
    ContainerWidget* Canvas() const;
    static platform::Task<void> ShowBackgroundImageAsync(std::weak_ptr<QtContainerView> container, ViewImage image,
                                                         double opacity, std::uint64_t request);

    std::string name_;
    std::vector<Child> children_;
    // Counts background-image requests, so that only the latest decoded image is shown.
    std::uint64_t imageRequest_ = 0;
};

}  // namespace lumora
