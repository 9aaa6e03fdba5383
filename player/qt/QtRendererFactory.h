#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "player/IRendererFactory.h"
#include "player/qt/QtContentRenderer.h"

namespace lumora {

// Creates the renderer widgets of the classes registered with it, inside Qt container views. A
// class without a registered renderer gets a blank view that loads at once (logged once per class).
class QtRendererFactory final : public IRendererFactory {
public:
    using Creator = std::function<std::shared_ptr<QtContentRenderer>()>;

    void Register(RendererClass rendererClass, Creator creator);

    std::shared_ptr<IContentRenderer> Create(RendererClass rendererClass, IContainerView& region) override;

private:
    std::shared_ptr<QtContentRenderer> CreateBlank(RendererClass rendererClass);

    std::map<RendererClass, Creator> creators_;
    std::set<RendererClass> blankClassesLogged_;
};

}  // namespace lumora
