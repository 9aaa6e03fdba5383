/*
 * Holds the process-wide panel status query, with a mutex guarding both its replacement and its
 * retrieval.
 */
#include "foundation/PanelStatusQuery.h"

#include <mutex>

namespace lumora {

namespace {

std::mutex& QueryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PanelStatusQuery>& InstalledQuery() {
    static std::shared_ptr<PanelStatusQuery> query;
    return query;
}

}  // namespace

std::shared_ptr<PanelStatusQuery> PanelStatusQuery::Current() {
    std::lock_guard lock(QueryMutex());
    // Returns a shared owner, so a query in use survives being replaced as long as the caller
    // keeps the pointer.
    return InstalledQuery();
}

void PanelStatusQuery::Install(std::shared_ptr<PanelStatusQuery> query) {
    std::lock_guard lock(QueryMutex());
    InstalledQuery() = std::move(query);
}

}  // namespace lumora
