#pragma once

#include <functional>
#include <memory>

#include "foundation/EventHandlerList.h"
#include "platform/Task.h"
#include "player/IPage.h"

namespace lumora {

// What a page asks of its settings view model, which the settings screens build above the player.
// UI thread.
class IPageViewModel {
public:
    virtual ~IPageViewModel() = default;

    // The page the view model serves: what the platform tells it reaches the page on its dispatcher.
    virtual void SetCurrentPage(std::weak_ptr<IPage> page) = 0;
    // Starts watching the removable drives; a repeated call does nothing.
    virtual void StartWatcher() = 0;
    // Rebuilds the settings list from the settings store.
    virtual platform::Task<void> GetSettingList() = 0;

    // Raised when an offline import completed.
    static EventHandlerList<>& OfflineDataLoaded();

    // The main page's own view model; none without a factory (the player without its screens).
    using Factory = std::function<std::shared_ptr<IPageViewModel>()>;
    static void InstallFactory(Factory factory);
    static std::shared_ptr<IPageViewModel> Create();
};

}  // namespace lumora
