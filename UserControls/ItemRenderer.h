#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Dispatcher.h"
#include "player/qt/QtContentRenderer.h"

namespace lumora {

// What every renderer of a playlist item shares: its parameters, the failure report, and the
// subscriptions that it holds while it is in its region. All of it runs on the UI thread; events
// raised elsewhere are handed to it through a UiPost.
class ItemRenderer : public QtContentRenderer, public std::enable_shared_from_this<ItemRenderer> {
public:
    explicit ItemRenderer(QWidget* widget);
    ~ItemRenderer() override;

    // The renderers of every kind alive in the process.
    static std::size_t LiveCount();

    void SetParameters(const RendererParameters& parameters) final;

    const ContentContainerInfo& Container() const { return parameters_.Container; }

protected:
    const RendererParameters& Parameters() const { return parameters_; }
    // Copies the parameters into the renderer's own properties.
    virtual void ApplyParameters(const RendererParameters& parameters) = 0;

    // Records the failed play of the item (nothing for none).
    void ReportFailure(const std::exception_ptr& failure) const;
    // Tells the engine that the item's stored file opened.
    void ReportOpened() const;

    // Whether the renderer has left its region (its widget is gone): a pass stops after its waits.
    bool IsReleased() const { return !Widget(); }

    // Subscribes an event; the subscription ends at Unsubscribe.
    template <typename Event, typename Handler>
    void Subscribe(Event& event, Handler handler) {
        const auto token = event.Add(std::move(handler));
        unsubscribers_.push_back([&event, token] { event.Remove(token); });
    }
    void Unsubscribe();

    // Hands work to the UI thread from any thread; the work is dropped when the renderer has gone
    // or left its region by then. It holds no reference to the renderer itself.
    template <typename Self>
    class UiPost {
    public:
        UiPost(platform::Dispatcher& dispatcher, std::weak_ptr<ItemRenderer> renderer)
            : dispatcher_(&dispatcher), renderer_(std::move(renderer)) {}
        void operator()(std::function<void(Self&)> work) const {
            dispatcher_->Post([renderer = renderer_, work = std::move(work)] {
                if (const auto self = renderer.lock(); self && !self->IsReleased()) work(static_cast<Self&>(*self));
            });
        }

    private:
        platform::Dispatcher* dispatcher_;
        std::weak_ptr<ItemRenderer> renderer_;
    };
    // UI thread only.
    template <typename Self>
    UiPost<Self> PostTo() {
        return UiPost<Self>(platform::Dispatcher::Current(), weak_from_this());
    }

private:
    RendererParameters parameters_;
    std::vector<std::function<void()>> unsubscribers_;
};

}  // namespace lumora
