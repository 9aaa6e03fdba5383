/*
 * Keeps an ordered list of child views in step with the widgets inside a ContainerWidget, and
 * paints its background. Children are attached when appended and detached when removed, and the
 * list shares ownership of them in between. Background images are decoded on a pool thread, and a
 * request number decides whether a finished decode may still be shown. Once the widget is gone,
 * setters and appending do nothing.
 */
#include "player/qt/QtContainerView.h"

#include <QColor>
#include <QString>
#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "player/qt/ContainerWidget.h"

namespace lumora {

namespace {

// The decoded background image; a null image, with a log line, when it cannot be read.
QImage DecodeViewImage(const ViewImage& image) {
    QImage decoded;
    std::string source = "stored bytes";
    try {
        // Stored bytes win over the asset path, which is used only when there are none.
        if (!image.EncodedBytes.empty()) {
            decoded = QImage::fromData(image.EncodedBytes.data(), static_cast<int>(image.EncodedBytes.size()));
        } else {
            source = image.AssetUrl;
            decoded = QImage(QString::fromStdString(LumUtility::PackageFilePath(image.AssetUrl).string()));
        }
    } catch (const std::exception& failure) {
        // A path that cannot be resolved ends here and leaves the image null, so the caller
        // handles it like an image that failed to decode.
        LogHelper::ExceptionLogging(failure, "QtContainerView.SetBackgroundImage");
    }
    if (decoded.isNull()) LogHelper::LogMessage("The background image (" + source + ") could not be read");
    return decoded;
}

}  // namespace

QtContainerView::QtContainerView() : QtView<IContainerView>(new ContainerWidget) {}

QtContainerView::~QtContainerView() = default;

std::shared_ptr<QtContainerView> QtContainerView::CreateIn(QWidget* parent) {
    auto container = std::make_shared<QtContainerView>();
    container->AttachTo(parent);
    return container;
}

// The cast holds because the constructor always creates a ContainerWidget; a null widget stays
// null, which callers check.
ContainerWidget* QtContainerView::Canvas() const { return static_cast<ContainerWidget*>(Widget()); }

void QtContainerView::SetName(const std::string& name) {
    if (!Widget()) return;
    name_ = name;
    Widget()->setObjectName(QString::fromStdString(name));
}

void QtContainerView::SetBackgroundColor(std::optional<ArgbColor> color) {
    auto* canvas = Canvas();
    if (canvas == nullptr) return;
    if (!color) {
        canvas->SetBackgroundColor(std::nullopt);
        return;
    }
    canvas->SetBackgroundColor(QColor(color->Red, color->Green, color->Blue, color->Alpha));
}

void QtContainerView::SetBackgroundImage(std::optional<ViewImage> image, double opacity) {
    auto* canvas = Canvas();
    if (canvas == nullptr) return;
    // Counted before the branch, so that clearing the image also cancels a decode under way. If
    // request 1 is decoding and the image is cleared, the number becomes 2; when decode 1 ends it
    // finds 2 and stops.
    const std::uint64_t request = ++imageRequest_;
    if (!image) {
        canvas->SetBackgroundImage({}, opacity);
        return;
    }
    // The decode gets a weak pointer and so does not keep a removed container alive. This needs
    // the container to be held by a shared_ptr; otherwise the weak pointer is empty and the image
    // is never shown.
    [[maybe_unused]] auto decoding = ShowBackgroundImageAsync(weak_from_this(), std::move(*image), opacity, request);
}

platform::Task<void> QtContainerView::ShowBackgroundImageAsync(std::weak_ptr<QtContainerView> container,
                                                               ViewImage image, double opacity,
                                                               std::uint64_t request) {
    // The reference is to the coroutine's own by-value parameter, which lives in its frame while
    // the pool works. A reference to the caller's image could dangle by then.
    auto decode = [&image] { return DecodeViewImage(image); };
    QImage decoded = co_await platform::RunOnPool(decode);
    const auto self = container.lock();
    if (!self || self->imageRequest_ != request) co_return;
    // With this flag an unreadable image leaves the old background in place; without it the null
    // image replaces the background.
    if (decoded.isNull() && image.KeepCurrentIfUnreadable) co_return;
    if (auto* canvas = self->Canvas()) canvas->SetBackgroundImage(std::move(decoded), opacity, image.Stretch);
}

std::shared_ptr<IView> QtContainerView::ChildAt(std::size_t index) const {
    return index < children_.size() ? children_[index].view : nullptr;
}

std::shared_ptr<IContainerView> QtContainerView::AddContainer() {
    auto container = std::make_shared<QtContainerView>();
    Append(container);
    return container;
}

void QtContainerView::AppendChild(std::shared_ptr<IView> view, std::shared_ptr<QtViewBase> base) {
    // A view without a widget, or a container that has lost its own, is not added, and the caller
    // is not told.
    if (!Widget() || !base || !base->Widget()) return;
    // Both pointers refer to the same view: one serves the engine's interface, the other attaches
    // and detaches the widget.
    children_.push_back({std::move(view), base});
    base->AttachTo(Widget());
}

void QtContainerView::RemoveChildAt(std::size_t index) {
    if (index >= children_.size()) return;
    // The copy keeps the child alive through Detach. It is erased from the list first, so code
    // that runs during Detach no longer finds it there.
    const Child child = children_[index];
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    child.base->Detach();
}

void QtContainerView::RemoveChild(const IView& child) {
    const auto found =
        std::find_if(children_.begin(), children_.end(), [&child](const Child& c) { return c.view.get() == &child; });
    if (found != children_.end()) RemoveChildAt(static_cast<std::size_t>(found - children_.begin()));
}

void QtContainerView::ClearChildren() {
    // Empties the list before detaching, for the same reason as in RemoveChildAt, and a nested
    // call finds nothing left to detach.
    const std::vector<Child> children = std::exchange(children_, {});
    for (const Child& child : children) child.base->Detach();
}

void QtContainerView::Unloaded() { ClearChildren(); }

}  // namespace lumora
